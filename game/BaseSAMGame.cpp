#include "game/BaseSAMGame.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/Paths.h"
#include "core/SerialPort.h"

namespace {
constexpr int kBaud = 115200;
constexpr int kRetries = 5;
constexpr uint32_t kHeartbeatAfterMs = 9999;
constexpr uint32_t kAckTimeoutMs = 1000;
constexpr size_t kMaxQueued = 256;
constexpr size_t kFrameDumpSize = 512;
constexpr int kFrameDumpWaitMs = 500;
constexpr size_t kWatchHitSize = 5;
constexpr size_t kStateSize = 6;
constexpr uint8_t kAllLampsLast = 23;
constexpr size_t kMaxFrame = 255 + 3;

uint8_t Byte(McuCommand c) { return static_cast<uint8_t>(c); }

// Start byte, length, checksum, then the payload; out holds count + 3 bytes.
void PutFrame(uint8_t* out, const uint8_t* payload, uint8_t count, uint8_t crc) {
  out[0] = BoardReceiver::kStartByte;
  out[1] = count;
  out[2] = crc;
  std::copy(payload, payload + count, out + 3);
}

void PutBigEndian(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

uint32_t GetBigEndian(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
         static_cast<uint32_t>(in[2]) << 8 | in[3];
}

float BrightnessFactor(int level) {
  switch (level) {
    case 0: return 0.0f;
    case 1: return 0.1f;
    case 2: return 0.3f;
    case 3: return 0.6f;
    default: return 1.0f;
  }
}

uint8_t Scaled(uint8_t value, float factor) {
  return static_cast<uint8_t>(static_cast<unsigned>(static_cast<float>(value) * factor) & 0xFF);
}

// Writes the file whole through a temporary file, never through a symbolic link.
bool WriteWhole(const std::string& path, const uint8_t* bytes, size_t count) {
  std::string temporary = path + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = serialWrite(fd, bytes, count) == static_cast<long>(count);
  if (close(fd) != 0) written = false;
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}
}  // namespace

BaseSAMGame::BaseSAMGame()
    : boardPorts{Paths::kBoardPort, Paths::kBoardPortFallback},
      auxPort(Paths::kAuxPort),
      frameDumpFile(Paths::kFrameDumpFile) {
  SetInstance(this);
  videoWindow = "0,0,1366,768";
  videoOrientation = "0";
}

void BaseSAMGame::SetBoardPorts(const std::string& primary, const std::string& fallback) {
  boardPorts[0] = primary;
  boardPorts[1] = fallback;
}

void BaseSAMGame::SetAuxPort(const std::string& path) { auxPort = path; }

void BaseSAMGame::SetFrameDumpFile(const std::string& path) { frameDumpFile = path; }

void BaseSAMGame::Init() {
  BaseGame::Init();
  handshakeReceived = false;
  for (FrameWatch& watch : frameWatches) {
    FrameWatch::Callback callback = std::move(watch.callback);
    watch = FrameWatch{};
    watch.callback = std::move(callback);
    watch.name = "Unknown";
  }
  BuildCrcTable();
  OpenBoardLink();
  ConnectAux();
}

void BaseSAMGame::OpenBoardLink() {
  for (const std::string& path : boardPorts) {
    boardFd = serialOpen(path.c_str(), kBaud);
    if (boardFd < 0) {
      fprintf(stderr, "Could not connect to MCU at %s\n", path.c_str());
      continue;
    }
    printf("[%u] Connected to MCU at %s. Sending handshake\n", Clock::Now(), path.c_str());
    const uint8_t handshake[] = {Byte(McuCommand::Handshake)};
    SendPacket(handshake, 1);
    printf("Clearing frame watches from hardware\n");
    ClearFrameWatches();
    return;
  }
}

void BaseSAMGame::GrabFrame() { printf("BaseSAMGame::GrabFrame()\n"); }

void BaseSAMGame::Update(uint32_t ticks) {
  BaseGame::Update(ticks);
  if (boardFd < 0) return;
  if (ticks - lastHeartbeatTick > kHeartbeatAfterMs && handshakeReceived) {
    lastHeartbeatTick = ticks;
    const uint8_t heartbeat[] = {Byte(McuCommand::Heartbeat)};
    SendPacket(heartbeat, 1);
  }
  if (ReceivePacket()) HandlePacket(ticks);
  CheckHeadTimeout(ticks);
}

void BaseSAMGame::BuildCrcTable() { crcTable.Build(); }

uint8_t BaseSAMGame::ComputeCrc(const uint8_t* start, size_t count) const {
  return crcTable.Compute(start, count);
}

void BaseSAMGame::SendPacket(const uint8_t* payload, uint8_t count) {
  if (count == 0) {
    printf("!!! Invalid length argument to SendPacket. Ignoring\n");
    return;
  }
  if (boardFd < 0) {
    if (!reportedNoPort) fprintf(stderr, "No controller board connected; packets are not sent\n");
    reportedNoPort = true;
    return;
  }
  if (sendQueue.size() >= kMaxQueued) {
    if (!reportedQueueFull)
      fprintf(stderr, "Send queue full (%zu packets); dropping new packets\n", kMaxQueued);
    reportedQueueFull = true;
    return;
  }
  QueuedPacket packet;
  packet.length = static_cast<uint16_t>(count + 3);
  packet.frame.reset(new (std::nothrow) uint8_t[packet.length]);
  if (!packet.frame) {
    printf("!!! Could not send packet (command %X) - unable to allocate memory\n", payload[0]);
    return;
  }
  PutFrame(packet.frame.get(), payload, count, ComputeCrc(payload, count));
  sendQueue.push_back(std::move(packet));
  if (sendQueue.size() == 1) {
    retriesLeft = kRetries;
    WriteHead();
  }
}

void BaseSAMGame::SendPacketNow(const uint8_t* payload, uint8_t count) {
  uint8_t frame[kMaxFrame];
  PutFrame(frame, payload, count, ComputeCrc(payload, count));
  serialWrite(boardFd, frame, count + 3u);
}

void BaseSAMGame::SendAck() {
  printf("Sending ACK to control board\n");
  const uint8_t ack[] = {Byte(McuCommand::Ack)};
  SendPacketNow(ack, 1);
}

void BaseSAMGame::SendNack() {
  printf("Sending NACK to control board\n");
  const uint8_t nack[] = {Byte(McuCommand::Nack)};
  SendPacketNow(nack, 1);
}

void BaseSAMGame::SendNextPacket() {
  if (sendQueue.empty()) return;
  retriesLeft = kRetries;
  WriteHead();
}

void BaseSAMGame::WriteHead() {
  const QueuedPacket& head = sendQueue.front();
  serialWrite(boardFd, head.frame.get(), head.length);
  headSentTick = Clock::Now();
}

void BaseSAMGame::OnAck() {
  if (sendQueue.empty()) {
    fprintf(stderr, "Got ACK from control board while no packet waits. Ignoring\n");
    return;
  }
  sendQueue.pop_front();
  reportedQueueFull = false;
  SendNextPacket();
}

void BaseSAMGame::OnNack() {
  if (sendQueue.empty()) {
    fprintf(stderr, "Got NACK from control board while no packet waits. Ignoring\n");
    return;
  }
  RetryHead();
}

void BaseSAMGame::RetryHead() {
  if (--retriesLeft >= 0) {
    printf("Retrying serial packet due to NACK (%d retries remaining)\n", retriesLeft);
    WriteHead();
    return;
  }
  printf("Dropping serial packet due to retry limit exceeded\n");
  sendQueue.pop_front();
  reportedQueueFull = false;
  retriesLeft = kRetries;
  SendNextPacket();
}

void BaseSAMGame::CheckHeadTimeout(uint32_t now) {
  if (!sendQueue.empty() && Clock::Reached(now, headSentTick + kAckTimeoutMs)) RetryHead();
}

bool BaseSAMGame::ReceivePacket() {
  while (serialDataAvail(boardFd) > 0) {
    int c = serialGetchar(boardFd);
    if (c < 0) break;
    BoardReceiver::Result result = receiver.Feed(static_cast<uint8_t>(c), Clock::Now());
    if (result == BoardReceiver::Result::Pending) continue;
    McuCommand command = static_cast<McuCommand>(receiver.Command());
    bool reply = command == McuCommand::Ack || command == McuCommand::Nack;
    if (result == BoardReceiver::Result::BadChecksum) {
      if (reply) continue;
      printf("Checksum mismatch. Got %X but expected %X\n", receiver.ComputedChecksum(),
             receiver.ReceivedChecksum());
      SendNack();
      continue;
    }
    if (!reply) SendAck();
    if (receiver.FrameLength() > BoardReceiver::kPayloadSize)
      fprintf(stderr, "Packet of %u bytes is longer than %zu; handling its first %zu\n",
              receiver.FrameLength(), BoardReceiver::kPayloadSize, BoardReceiver::kPayloadSize);
    return true;
  }
  RxState state;
  uint32_t elapsed;
  if (receiver.ResetIfStalled(Clock::Now(), state, elapsed))
    printf("Packet state was %d and it has been %u ms since the last byte, resetting receive "
           "buffer\n",
           static_cast<int>(state), elapsed);
  return false;
}

void BaseSAMGame::HandlePacket(uint32_t now) {
  uint8_t byte = receiver.Command();
  switch (static_cast<McuCommand>(byte)) {
    case McuCommand::FrameData:
      ReceiveFrameDump(now);
      break;
    case McuCommand::Handshake:
      printf("[%u] Got handshake from controller board\n", now);
      handshakeReceived = true;
      RegisterFrameWatches();
      break;
    case McuCommand::Ack:
      OnAck();
      break;
    case McuCommand::Nack:
      OnNack();
      break;
    case McuCommand::Echo:
      printf("Got echo\n");
      break;
    case McuCommand::FrameWatchHit:
      OnWatchHitPacket(now);
      break;
    case McuCommand::ControllerState:
      OnControllerState(now);
      break;
    case McuCommand::Heartbeat:
      printf("[%u] Got heartbeat response from controller\n", now);
      break;
    case McuCommand::Nop:
      break;
    default:
      printf("[%u] Unknown command byte %c (decimal: %d, hex 0x%08x)\n", now, byte, byte, byte);
      break;
  }
}

bool BaseSAMGame::PacketHolds(size_t size, const char* what) const {
  if (receiver.PayloadLength() >= size) return true;
  fprintf(stderr, "%s packet too short (%zu bytes). Ignoring\n", what, receiver.PayloadLength());
  return false;
}

void BaseSAMGame::OnWatchHitPacket(uint32_t now) {
  if (!PacketHolds(kWatchHitSize, "Frame watch hit")) return;
  uint32_t checksum = GetBigEndian(receiver.Payload() + 1);
  if (checksum == FrameWatch::emptyChecksum) return;
  for (const FrameWatch& watch : frameWatches) {
    if (watch.checksum != checksum) continue;
    printf("[%u] Got frame watch hit at 0x%08x\n", now, checksum);
    OnFrameWatchHit(checksum);
    return;
  }
}

void BaseSAMGame::OnControllerState(uint32_t now) {
  if (!PacketHolds(kStateSize, "Controller state")) return;
  const uint8_t* p = receiver.Payload();
  printf("[%u] Microcontroller state: DMD=%d    USB=%d     serial bytes available=%d    rf=%d    "
         "st=%d    wc=%d\n",
         now, p[1], p[2], serialDataAvail(boardFd), p[3], p[4], p[5]);
  if (handshakeReceived) return;
  printf("[%u] No handshake received... resending\n", now);
  const uint8_t handshake[] = {Byte(McuCommand::Handshake)};
  SendPacket(handshake, 1);
}

void BaseSAMGame::ReceiveFrameDump(uint32_t now) {
  uint8_t frame[kFrameDumpSize] = {};
  size_t got = ReadBoardBytes(frame, kFrameDumpSize);
  if (got < kFrameDumpSize) {
    fprintf(stderr, "[%u] Frame dump ended after %zu of %zu bytes. Not saved\n", now, got,
            kFrameDumpSize);
    return;
  }
  printf("[%u] Retrieving frame data\n", now);
  if (!WriteWhole(frameDumpFile, frame, kFrameDumpSize)) {
    fprintf(stderr, "[%u] Could not write the frame dump to %s\n", now, frameDumpFile.c_str());
    return;
  }
  printf("[%u] Saved frame to disk\n", now);
}

size_t BaseSAMGame::ReadBoardBytes(uint8_t* buffer, size_t count) {
  // A bound on a blocking read in real time, not a game tick: it must end under a set clock too.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameDumpWaitMs);
  size_t got = 0;
  while (got < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{boardFd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & (POLLERR | POLLNVAL))) break;
    ssize_t n = read(boardFd, buffer + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

void BaseSAMGame::OnFrameWatchHit(uint32_t checksum) {
  uint32_t now = Clock::Now();
  if (checksum == FrameWatch::emptyChecksum) return;
  // By index: a callback may add watches.
  for (size_t i = 0; i < frameWatches.size(); ++i) {
    FrameWatch& watch = frameWatches[i];
    if (watch.checksum != checksum) continue;
    printf("FRAME WATCH %s HIT\n", watch.name.c_str());
    uint32_t since = now - watch.lastHitTick;
    if (watch.lastHitTick != 0 && since < uint64_t{watch.debounceSeconds} * 1000) {
      printf("Hit frame watch %x, but last hit was %u ms ago. Ignoring\n", checksum, since);
      watch.lastHitTick = now;
      continue;
    }
    watch.lastHitTick = now;
    if (!watch.callback) {
      printf("Hit frame watch %x, but the callback was a null pointer. Ignoring\n", checksum);
      continue;
    }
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
    if (boardFd < 0) return;
    if (watch.checksum == FrameWatch::emptyChecksum) continue;
    uint8_t payload[9] = {Byte(McuCommand::RegisterFrameWatch), watch.x1, watch.y1, watch.x2,
                          watch.y2};
    PutBigEndian(payload + 5, watch.checksum);
    SendPacket(payload, sizeof payload);
  }
}

void BaseSAMGame::ConnectAux() {
  if (auxEnabled) return;
  if (auxFd >= 0) serialClose(auxFd);
  auxFd = serialOpen(auxPort.c_str(), kBaud);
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
    auxEnabled = false;
    return;
  }
  // Wait for the bytes to leave; a flush here would throw away what is not yet sent.
  tcdrain(auxFd);
}

void BaseSAMGame::SendLampOrMotor(AuxCommand aux, McuCommand board, const uint8_t* args,
                                  uint8_t count) {
  if (auxEnabled) {
    uint8_t command[kAuxCommandSize] = {static_cast<uint8_t>(aux)};
    std::copy(args, args + count, command + 1);
    WriteAux(command);
    return;
  }
  uint8_t payload[kAuxCommandSize] = {Byte(board)};
  std::copy(args, args + count, payload + 1);
  SendPacket(payload, static_cast<uint8_t>(count + 1));
}

void BaseSAMGame::SetLampPattern(uint8_t lamp, uint32_t pattern, bool enable, uint8_t lastLamp) {
  uint8_t args[6] = {lamp, 0, 0, 0, 0, lastLamp};
  PutBigEndian(args + 1, pattern);
  SendLampOrMotor(enable ? AuxCommand::LampPatternOn : AuxCommand::LampPatternOff,
                  enable ? McuCommand::LampPatternOn : McuCommand::LampPatternOff, args,
                  sizeof args);
}

void BaseSAMGame::SetLampColor(uint8_t lamp, uint8_t red, uint8_t green, uint8_t blue,
                               uint8_t fade, uint8_t lastLamp) {
  float factor = BrightnessFactor(DisplayConfig::GetInstance()->brightness);
  const uint8_t payload[] = {Byte(McuCommand::LampColor), lamp, Scaled(red, factor),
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
