/*
 * Exchanges framed packets with the controller board, with one queued packet outstanding at a
 * time. SendPacket appends to sendQueue, whose head stays in place until an ACK removes it or its
 * retries run out; then the next one is written. Pass drives the link: it queues a due heartbeat,
 * lets ReceivePacket feed bytes to the receiver until a good packet is complete, hands that to
 * HandlePacket, and last checks the head's age. ACK and NACK replies go past the queue, because
 * nothing here waits for an answer to them. A negative fd means no port, and Pass and SendPacket
 * then do nothing to the line.
 */
#include "game/BoardLink.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>
#include <utility>

#include "core/Clock.h"
#include "core/Paths.h"
#include "core/SerialPort.h"
#include "game/McuCommand.h"

namespace {
constexpr int kBaud = 115200;
constexpr int kRetries = 5;
constexpr uint32_t kHeartbeatAfterMs = 9999;
constexpr uint32_t kAckTimeoutMs = 1000;
constexpr size_t kMaxQueued = 256;
constexpr size_t kFrameDumpSize = 512;
// 512 bytes take 44 ms at 115200 baud.
constexpr int kFrameDumpWaitMs = 100;
// A real line brings about 58 bytes in a 5 ms pass; a flood is spread over passes.
constexpr size_t kMaxBytesPerPass = 4096;
// The command byte and a four-byte checksum.
constexpr size_t kWatchHitSize = 5;
// The command byte and the five state bytes that OnControllerState prints.
constexpr size_t kStateSize = 6;
// The longest payload a one-byte length can give, plus the three bytes in front of it; the stack
// buffer in SendPacketNow therefore holds any count.
constexpr size_t kMaxFrame = 255 + 3;

// Start byte, length, checksum, then the payload; out holds count + 3 bytes.
void PutFrame(uint8_t* out, const uint8_t* payload, uint8_t count, uint8_t crc) {
  out[0] = BoardReceiver::kStartByte;
  out[1] = count;
  out[2] = crc;
  std::copy(payload, payload + count, out + 3);
}

uint32_t GetBigEndian(const uint8_t* in) {
  // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
         static_cast<uint32_t>(in[2]) << 8 | in[3];
}

// Writes the file whole through a temporary file, never through a symbolic link.
bool WriteWhole(const std::string& path, const uint8_t* bytes, size_t count) {
  std::string temporary = path + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = serialWrite(fd, bytes, count) == static_cast<long>(count);
  // An error from close can mean that the data did not reach the file, so it counts as a failed
  // write before the rename.
  if (close(fd) != 0) written = false;
  // The rename replaces the target in one step, so a reader finds either the old dump or the
  // complete new one.
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}
}  // namespace

BoardLink::BoardLink(HandshakeHandler onHandshake, WatchHitHandler onWatchHit)
    : onHandshake(std::move(onHandshake)),
      onWatchHit(std::move(onWatchHit)),
      ports{Paths::kBoardPort, Paths::kBoardPortFallback},
      frameDumpFile(Paths::kFrameDumpFile) {}

void BoardLink::SetPorts(const std::string& primary, const std::string& fallback) {
  ports[0] = primary;
  ports[1] = fallback;
}

void BoardLink::SetFrameDumpFile(const std::string& path) { frameDumpFile = path; }

bool BoardLink::Open() {
  // Holds back heartbeats until the board has answered on the newly opened port.
  handshakeReceived = false;
  BuildCrcTable();
  for (const std::string& path : ports) {
    fd = serialOpen(path.c_str(), kBaud);
    faults.Reset();
    if (fd < 0) {
      fprintf(stderr, "Could not connect to MCU at %s\n", path.c_str());
      continue;
    }
    printf("[%u] Connected to MCU at %s. Sending handshake\n", Clock::Now(), path.c_str());
    const uint8_t handshake[] = {McuByte(McuCommand::Handshake)};
    SendPacket(handshake, 1);
    return true;
  }
  return false;
}

// Sends no handshake itself; OnControllerState queues one if the board reports its state before
// any handshake reply.
void BoardLink::Attach(int descriptor) {
  fd = descriptor;
  faults.Reset();
}

void BoardLink::Pass(uint32_t now) {
  if (fd < 0) return;
  // Due from 10000 ms on: last sent at 5000, the next goes out at 15000. Without a handshake the
  // tick is left alone, so a heartbeat already overdue goes out on the first pass after the reply.
  if (now - lastHeartbeatTick > kHeartbeatAfterMs && handshakeReceived) {
    lastHeartbeatTick = now;
    const uint8_t heartbeat[] = {McuByte(McuCommand::Heartbeat)};
    SendPacket(heartbeat, 1);
  }
  // Receiving comes before the time-out check, so an ACK that has already arrived removes the head
  // before it could be sent again.
  if (ReceivePacket()) HandlePacket(now);
  CheckHeadTimeout(now);
}

void BoardLink::BuildCrcTable() { crcTable.Build(); }

uint8_t BoardLink::ComputeCrc(const uint8_t* start, size_t count) const {
  return crcTable.Compute(start, count);
}

void BoardLink::SendPacket(const uint8_t* payload, uint8_t count) {
  if (count == 0) {
    printf("!!! Invalid length argument to SendPacket. Ignoring\n");
    return;
  }
  if (fd < 0) {
    // The flag is not cleared again, so the line appears once however many packets are refused.
    if (!reportedNoPort) fprintf(stderr, "No controller board connected; packets are not sent\n");
    reportedNoPort = true;
    return;
  }
  // Making room is tried only at the limit. If a lamp colour was dropped, the new packet takes the
  // free place at the back and the queue stays at kMaxQueued.
  if (sendQueue.size() >= kMaxQueued && !DropOldestLampColor()) {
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
  // A size of 1 means that the queue was empty and no packet awaits its ACK, so this one may go
  // out now; otherwise it waits until those before it are gone.
  if (sendQueue.size() == 1) {
    retriesLeft = kRetries;
    WriteHead();
  }
}

bool BoardLink::DropOldestLampColor() {
  // The head is on the line already; the others wait.
  auto lamp = std::find_if(sendQueue.begin() + 1, sendQueue.end(), [](const QueuedPacket& p) {
    // Byte 3 is the first payload byte, the command; it exists because SendPacket refuses empty
    // payloads.
    return p.frame[3] == McuByte(McuCommand::LampColor);
  });
  if (lamp == sendQueue.end()) return false;
  sendQueue.erase(lamp);
  if (!reportedLampDropped)
    fprintf(stderr, "Send queue full (%zu packets); dropping the oldest waiting lamp colours\n",
            kMaxQueued);
  reportedLampDropped = true;
  return true;
}

// Leaves the queue, the retry count and headSentTick alone, so a head waiting for its ACK keeps
// its timing. The frame is not kept, so it cannot be repeated.
void BoardLink::SendPacketNow(const uint8_t* payload, uint8_t count) {
  uint8_t frame[kMaxFrame];
  PutFrame(frame, payload, count, ComputeCrc(payload, count));
  Write(frame, count + 3u);
}

void BoardLink::Write(const uint8_t* bytes, size_t count) {
  if (serialWrite(fd, bytes, count) < 0) faults.WriteFailed(errno);
}

void BoardLink::SendAck() {
  printf("Sending ACK to control board\n");
  const uint8_t ack[] = {McuByte(McuCommand::Ack)};
  SendPacketNow(ack, 1);
}

void BoardLink::SendNack() {
  printf("Sending NACK to control board\n");
  const uint8_t nack[] = {McuByte(McuCommand::Nack)};
  SendPacketNow(nack, 1);
}

// Meant to follow the removal of a head: called without one, it writes the same packet again with
// a full set of retries.
void BoardLink::SendNextPacket() {
  if (sendQueue.empty()) return;
  retriesLeft = kRetries;
  WriteHead();
}

void BoardLink::WriteHead() {
  const QueuedPacket& head = sendQueue.front();
  Write(head.frame.get(), head.length);
  // Stamped even when the write failed, so the time-out brings the next try instead of every pass
  // repeating it.
  headSentTick = Clock::Now();
}

void BoardLink::OnAck() {
  if (sendQueue.empty()) {
    fprintf(stderr, "Got ACK from control board while no packet waits. Ignoring\n");
    return;
  }
  // Nothing in the ACK is read to see which packet it means; it is taken for the head, the one
  // packet outstanding.
  PopHead();
  SendNextPacket();
}

void BoardLink::PopHead() {
  sendQueue.pop_front();
  // With a place free again, the next time the queue fills up is reported anew.
  reportedQueueFull = false;
  reportedLampDropped = false;
}

void BoardLink::OnNack() {
  if (sendQueue.empty()) {
    fprintf(stderr, "Got NACK from control board while no packet waits. Ignoring\n");
    return;
  }
  RetryHead(false);
}

// NACKs and time-outs use up the same count. From 5, five rewrites leave 4, 3, 2, 1 and 0, and the
// next failure drops the packet, so it is written six times at most; with no reply at all it is
// given up after about 6 seconds.
void BoardLink::RetryHead(bool timedOut) {
  if (--retriesLeft >= 0) {
    if (timedOut)
      printf("Retrying serial packet after no reply for %u ms (%d retries remaining)\n",
             kAckTimeoutMs, retriesLeft);
    else
      printf("Retrying serial packet due to NACK (%d retries remaining)\n", retriesLeft);
    WriteHead();
    return;
  }
  printf("Dropping serial packet due to retry limit exceeded\n");
  PopHead();
  // Counts when the queue is now empty: SendNextPacket then returns early, and RetriesLeft() would
  // go on showing -1.
  retriesLeft = kRetries;
  SendNextPacket();
}

void BoardLink::CheckHeadTimeout(uint32_t now) {
  if (!sendQueue.empty() && Clock::Reached(now, headSentTick + kAckTimeoutMs)) RetryHead(true);
}

bool BoardLink::ReadChunk() {
  if (!faults.Readable(fd)) return false;
  ssize_t n;
  do {
    // Overwrites the receiver's input buffer, so ReceivePacket calls this only when no buffered
    // bytes are left.
    n = read(fd, receiver.Input(), BoardReceiver::kInputSize);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // 0 stands for an end of file, where read sets no errno.
    faults.ReadFailed(n == 0 ? 0 : errno);
    return false;
  }
  receiver.Received(static_cast<size_t>(n));
  return true;
}

bool BoardLink::ReceivePacket() {
  size_t budget = kMaxBytesPerPass;
  while (budget > 0) {
    // Buffered bytes are used up before the port is read again. If one chunk brings three packets,
    // the first is returned now and the others stay in the receiver for later passes.
    if (receiver.Buffered() == 0 && !ReadChunk()) return ResetIfStalled();
    BoardReceiver::Result result = receiver.FeedBuffered(Clock::Now(), budget);
    if (result == BoardReceiver::Result::Pending) continue;
    McuCommand command = static_cast<McuCommand>(receiver.Command());
    bool reply = command == McuCommand::Ack || command == McuCommand::Nack;
    if (result == BoardReceiver::Result::BadChecksum) {
      // A damaged ACK or NACK gets no answer, as replies are not themselves acknowledged; the
      // head's time-out covers the loss.
      if (reply) continue;
      printf("Checksum mismatch. Got %X but expected %X\n", receiver.ComputedChecksum(),
             receiver.ReceivedChecksum());
      SendNack();
      continue;
    }
    // The ACK goes out before the packet is handled, so slow handling such as a frame dump does
    // not hold it up.
    if (!reply) SendAck();
    if (receiver.FrameLength() > BoardReceiver::kPayloadSize)
      fprintf(stderr, "Packet of %u bytes is longer than %zu; handling its first %zu\n",
              receiver.FrameLength(), BoardReceiver::kPayloadSize, BoardReceiver::kPayloadSize);
    return true;
  }
  // The rest waits for the next pass.
  return false;
}

// Reached when the port has nothing more to give. A frame cut off halfway would otherwise take the
// start of the next packet for its own missing bytes.
bool BoardLink::ResetIfStalled() {
  RxState state;
  uint32_t elapsed;
  if (receiver.ResetIfStalled(Clock::Now(), state, elapsed))
    printf("Packet state was %d and it has been %u ms since the last byte, resetting receive "
           "buffer\n",
           static_cast<int>(state), elapsed);
  return false;
}

// The handlers read the payload straight from the receiver, so this has to run before more bytes
// are fed to it.
void BoardLink::HandlePacket(uint32_t now) {
  uint8_t byte = receiver.Command();
  switch (static_cast<McuCommand>(byte)) {
    case McuCommand::FrameData:
      ReceiveFrameDump(now);
      break;
    case McuCommand::Handshake:
      OnHandshake(now);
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

bool BoardLink::PacketHolds(size_t size, const char* what) const {
  if (receiver.PayloadLength() >= size) return true;
  fprintf(stderr, "%s packet too short (%zu bytes). Ignoring\n", what, receiver.PayloadLength());
  return false;
}

void BoardLink::OnHandshake(uint32_t now) {
  printf("[%u] Got handshake from controller board\n", now);
  handshakeReceived = true;
  // Runs on each handshake reply, so a board that answers again is given the watches again.
  if (onHandshake) onHandshake();
}

void BoardLink::OnWatchHitPacket(uint32_t now) {
  if (!PacketHolds(kWatchHitSize, "Frame watch hit")) return;
  // The checksum starts after the command byte.
  if (onWatchHit) onWatchHit(GetBigEndian(receiver.Payload() + 1), now);
}

void BoardLink::OnControllerState(uint32_t now) {
  if (!PacketHolds(kStateSize, "Controller state")) return;
  const uint8_t* p = receiver.Payload();
  // Bytes read already and not yet handled are waiting too.
  int waiting = serialDataAvail(fd);
  // A negative result is left as it is, so the printed line still shows that the query failed.
  if (waiting >= 0) waiting += static_cast<int>(receiver.Buffered());
  printf("[%u] Microcontroller state: DMD=%d    USB=%d     serial bytes available=%d    rf=%d    "
         "st=%d    wc=%d\n",
         now, p[1], p[2], waiting, p[3], p[4], p[5]);
  // A state report without an earlier handshake reply shows that the board is talking, so it is
  // asked again, once per such report.
  if (handshakeReceived) return;
  printf("[%u] No handshake received... resending\n", now);
  const uint8_t handshake[] = {McuByte(McuCommand::Handshake)};
  SendPacket(handshake, 1);
}

void BoardLink::ReceiveFrameDump(uint32_t now) {
  uint8_t frame[kFrameDumpSize] = {};
  // The dump follows its packet as raw bytes without frames, and its start may have come in the
  // same chunk. With 60 bytes buffered, the port has to supply the other 452; bytes left in the
  // receiver would be parsed as packets and shift the picture.
  size_t got = receiver.TakeBuffered(frame, kFrameDumpSize);
  got += ReadBytes(frame + got, kFrameDumpSize - got);
  // A partial dump is dropped before the file is touched, so the previous one stays.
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

size_t BoardLink::ReadBytes(uint8_t* buffer, size_t count) {
  // A bound on a blocking read in real time, not a game tick: it must end under a set clock too.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameDumpWaitMs);
  size_t got = 0;
  while (got < count) {
    // Worked out again each round, so neither a trickle of bytes nor repeated signals can stretch
    // the wait past the deadline. Less than a millisecond left truncates to 0 and ends the loop.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!faults.Readable(p.revents)) break;
    // May bring fewer bytes than asked for; the loop goes on until the count is reached or time
    // runs out.
    ssize_t n = read(fd, buffer + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      faults.ReadFailed(n == 0 ? 0 : errno);
      break;
    }
    got += static_cast<size_t>(n);
  }
  return got;
}
