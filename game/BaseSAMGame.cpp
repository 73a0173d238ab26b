/*
 * Keeps a table of frame watches and turns lamp and motor commands into bytes for one of two
 * serial devices: the controller board behind boardLink, or an auxiliary device written to
 * directly. When the board answers the handshake, boardLink calls back and the watches are sent to
 * it; a hit it reports later comes in through OnBoardWatchHit and goes on to the virtual
 * OnFrameWatchHit. auxEnabled chooses the device for lamp patterns and the motor, and a failed
 * write clears it, so later commands move to the board. Init puts existing watches back to their
 * defaults apart from the callback, so rectangles and checksums have to be set after it.
 */
#include "game/BaseSAMGame.h"

#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/Paths.h"
#include "core/SerialPort.h"

namespace {
constexpr int kAuxBaud = 115200;
// Sent as the last lamp together with a first lamp of 0, so the range runs from 0 to 23.
constexpr uint8_t kAllLampsLast = 23;

void PutBigEndian(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// Levels outside 0 to 3, negative ones included, give full brightness.
float BrightnessFactor(int level) {
  switch (level) {
    case 0: return 0.0f;
    case 1: return 0.1f;
    case 2: return 0.3f;
    case 3: return 0.6f;
    default: return 1.0f;
  }
}

// Truncates rather than rounds: 255 at factor 0.1 is 25.5 and becomes 25, and a 5 becomes 0, so
// faint colours go dark at low levels.
uint8_t Scaled(uint8_t value, float factor) {
  return static_cast<uint8_t>(static_cast<unsigned>(static_cast<float>(value) * factor) & 0xFF);
}
}  // namespace

// Both lambdas capture this, but boardLink calls them while handling a received packet, not during
// construction.
BaseSAMGame::BaseSAMGame()
    : boardLink([this] { RegisterFrameWatches(); },
                [this](uint32_t checksum, uint32_t now) { OnBoardWatchHit(checksum, now); }),
      auxPort(Paths::kAuxPort) {
  SetInstance(this);
  videoWindow = "0,0,1366,768";
  videoOrientation = "0";
}

void BaseSAMGame::SetBoardPorts(const std::string& primary, const std::string& fallback) {
  boardLink.SetPorts(primary, fallback);
}

void BaseSAMGame::SetAuxPort(const std::string& path) { auxPort = path; }

void BaseSAMGame::SetFrameDumpFile(const std::string& path) { boardLink.SetFrameDumpFile(path); }

void BaseSAMGame::Init() {
  BaseGame::Init();
  for (FrameWatch& watch : frameWatches) {
    // The callback is moved out first because assigning a fresh FrameWatch would destroy it.
    FrameWatch::Callback callback = std::move(watch.callback);
    watch = FrameWatch{};
    watch.callback = std::move(callback);
    watch.name = "Unknown";
  }
  if (boardLink.Open()) {
    printf("Clearing frame watches from hardware\n");
    ClearFrameWatches();
  }
  // Tried even when the board did not open; the two devices work independently.
  ConnectAux();
}

void BaseSAMGame::GrabFrame() { printf("BaseSAMGame::GrabFrame()\n"); }

void BaseSAMGame::Update(uint32_t ticks) {
  BaseGame::Update(ticks);
  boardLink.Pass(ticks);
  // Nothing is read here and the result is dropped; the call is there so that a failing port is
  // noticed.
  if (auxEnabled && ReadsAux()) auxFaults.Readable(auxFd);
}

InputWait BaseSAMGame::InputToWaitFor() const {
  InputWait wait;
  if (boardLink.Waitable()) wait.Add(boardLink.Fd());
  if (auxEnabled && ReadsAux() && auxFaults.Waitable()) wait.Add(auxFd);
  // Bytes already read have left the descriptor, so waiting on it would not wake for them; the
  // flag tells the run loop that work is left.
  wait.unhandled = boardLink.HoldsUnhandledBytes();
  return wait;
}

void BaseSAMGame::BuildCrcTable() { boardLink.BuildCrcTable(); }

uint8_t BaseSAMGame::ComputeCrc(const uint8_t* start, size_t count) const {
  return boardLink.ComputeCrc(start, count);
}

void BaseSAMGame::SendPacket(const uint8_t* payload, uint8_t count) {
  boardLink.SendPacket(payload, count);
}

void BaseSAMGame::SendPacketNow(const uint8_t* payload, uint8_t count) {
  boardLink.SendPacketNow(payload, count);
}

void BaseSAMGame::SendAck() { boardLink.SendAck(); }

void BaseSAMGame::SendNack() { boardLink.SendNack(); }

void BaseSAMGame::SendNextPacket() { boardLink.SendNextPacket(); }

bool BaseSAMGame::ReceivePacket() { return boardLink.ReceivePacket(); }

void BaseSAMGame::OnBoardWatchHit(uint32_t checksum, uint32_t now) {
  if (checksum == FrameWatch::emptyChecksum) return;
  for (const FrameWatch& watch : frameWatches) {
    if (watch.checksum != checksum) continue;
    printf("[%u] Got frame watch hit at 0x%08x\n", now, checksum);
    OnFrameWatchHit(checksum);
    // One match is enough, as OnFrameWatchHit goes through the whole table itself; going on would
    // serve watches that share a checksum once for each of them.
    return;
  }
}

void BaseSAMGame::OnFrameWatchHit(uint32_t checksum) {
  uint32_t now = Clock::Now();
  if (checksum == FrameWatch::emptyChecksum) return;
  // By index: a callback may add watches.
  for (size_t i = 0; i < frameWatches.size(); ++i) {
    FrameWatch& watch = frameWatches[i];
    if (watch.checksum != checksum) continue;
    printf("FRAME WATCH %s HIT\n", watch.name.c_str());
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x00000100 gives
    // 512 ms.
    uint32_t since = now - watch.lastHitTick;
    // A lastHitTick of 0 stands for no hit yet. The product is 64 bits wide because more than
    // 4294967 seconds would overflow 32 bits in milliseconds.
    if (watch.lastHitTick != 0 && since < uint64_t{watch.debounceSeconds} * 1000) {
      printf("Hit frame watch %x, but last hit was %u ms ago. Ignoring\n", checksum, since);
      // An ignored hit restarts the window too: with 5 seconds, hits at 10000, 14000 and 18000 run
      // the callback once, at 10000.
      watch.lastHitTick = now;
      continue;
    }
    watch.lastHitTick = now;
    if (!watch.callback) {
      printf("Hit frame watch %x, but the callback was a null pointer. Ignoring\n", checksum);
      continue;
    }
    // Called through a copy: a callback that adds watches can make the vector reallocate, which
    // would destroy the function while it runs. The reference watch may dangle afterwards, so it
    // is not used again in this round.
    FrameWatch::Callback callback = watch.callback;
    printf("Calling framewatch callback...\n");
    callback(checksum);
    printf("Framewatch callback called\n");
  }
}

void BaseSAMGame::AddFrameWatch(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                                uint32_t checksum, uint32_t debounceSeconds,
                                FrameWatch::Callback callback, const std::string& name) {
  FrameWatch watch;
  watch.x1 = x1;
  watch.y1 = y1;
  watch.x2 = x2;
  watch.y2 = y2;
  watch.checksum = checksum;
  watch.callback = std::move(callback);
  watch.debounceSeconds = debounceSeconds;
  watch.name = name;
  frameWatches.push_back(std::move(watch));
}

void BaseSAMGame::ClearFrameWatches() {}

void BaseSAMGame::RegisterFrameWatches() {
  for (const FrameWatch& watch : frameWatches) {
    if (!boardLink.IsOpen()) return;
    if (watch.checksum == FrameWatch::emptyChecksum) continue;
    // Nine bytes: the command, the four coordinates, then the checksum from byte 5 on, most
    // significant byte first.
    uint8_t payload[9] = {McuByte(McuCommand::RegisterFrameWatch), watch.x1, watch.y1, watch.x2,
                          watch.y2};
    PutBigEndian(payload + 5, watch.checksum);
    SendPacket(payload, sizeof payload);
  }
}

void BaseSAMGame::ConnectAux() {
  if (auxEnabled) return;
  // After a failed write the descriptor is still open although auxEnabled is false; it is closed
  // here so that reconnecting does not leak it.
  if (auxFd >= 0) serialClose(auxFd);
  auxFd = serialOpen(auxPort.c_str(), kAuxBaud);
  auxFaults.Reset();
  if (auxFd < 0) {
    fprintf(stderr, "Aux device not present\n");
    return;
  }
  printf("Connected to aux device\n");
  auxEnabled = true;
}

void BaseSAMGame::WriteAux(const uint8_t (&command)[kAuxCommandSize]) {
  if (!auxEnabled) return;
  if (serialWrite(auxFd, command, kAuxCommandSize) < 0) {
    fprintf(stderr, "[%u] AUX PORT WRITE FAILED. Disabling aux logic\n", Clock::Now());
    // The failed command is not sent again; the descriptor stays open until ConnectAux runs.
    auxEnabled = false;
    return;
  }
  // Wait for the bytes to leave; a flush here would throw away what is not yet sent.
  tcdrain(auxFd);
}

void BaseSAMGame::SendLampOrMotor(AuxCommand aux, McuCommand board, const uint8_t* args,
                                  uint8_t count) {
  if (auxEnabled) {
    // The remaining bytes start as zero, which pads short commands. One byte is taken by the
    // command, so count must not exceed kAuxCommandSize - 1.
    uint8_t command[kAuxCommandSize] = {static_cast<uint8_t>(aux)};
    std::copy(args, args + count, command + 1);
    WriteAux(command);
    return;
  }
  uint8_t payload[kAuxCommandSize] = {McuByte(board)};
  std::copy(args, args + count, payload + 1);
  // The board gets no padding: a motor command is 2 bytes here, but a full kAuxCommandSize on the
  // auxiliary port.
  SendPacket(payload, static_cast<uint8_t>(count + 1));
}

void BaseSAMGame::SetLampPattern(uint8_t lamp, uint32_t pattern, bool enable, uint8_t lastLamp) {
  // The pattern fills bytes 1 to 4: lamp 0, pattern 0x0000FFFF and last lamp 23 give 00 00 00 FF
  // FF 17.
  uint8_t args[6] = {lamp, 0, 0, 0, 0, lastLamp};
  PutBigEndian(args + 1, pattern);
  SendLampOrMotor(enable ? AuxCommand::LampPatternOn : AuxCommand::LampPatternOff,
                  enable ? McuCommand::LampPatternOn : McuCommand::LampPatternOff, args,
                  sizeof args);
}

void BaseSAMGame::SetLampColor(uint8_t lamp, uint8_t red, uint8_t green, uint8_t blue,
                               uint8_t fade, uint8_t lastLamp) {
  // Read anew for each call, so a changed setting takes effect with the next colour sent.
  float factor = BrightnessFactor(DisplayConfig::GetInstance()->brightness);
  const uint8_t payload[] = {McuByte(McuCommand::LampColor), lamp, Scaled(red, factor),
                             Scaled(green, factor), Scaled(blue, factor), fade, 0, lastLamp};
  SendPacket(payload, sizeof payload);
}

void BaseSAMGame::SetMotor(uint8_t position) {
  const uint8_t args[] = {position};
  SendLampOrMotor(AuxCommand::Motor, McuCommand::Motor, args, sizeof args);
}

void BaseSAMGame::SetAllLampColors(uint8_t red, uint8_t green, uint8_t blue, uint8_t fade) {
  SetLampColor(0, red, green, blue, fade, kAllLampsLast);
}

void BaseSAMGame::SetAllLampPatterns(uint32_t pattern) {
  SetLampPattern(0, pattern, true, kAllLampsLast);
}
