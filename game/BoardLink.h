#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "game/BoardCrc.h"
#include "game/BoardReceiver.h"
#include "game/PortFaults.h"
#include "game/QueuedPacket.h"

// The serial link to the controller board: the port, framed packets both ways, the send queue
// with its acknowledgements, retries and time-out, the handshake, the heartbeat and the frame
// dump. The port is read in chunks and at most 4096 bytes are handled a pass. Handshake replies
// and watch hits go to its owner's handlers. Everything runs on the run loop's thread.
class BoardLink {
 public:
  // The board answered the handshake.
  using HandshakeHandler = std::function<void()>;
  // The board saw a picture whose checksum it was given.
  using WatchHitHandler = std::function<void(uint32_t checksum, uint32_t now)>;

  BoardLink(HandshakeHandler onHandshake, WatchHitHandler onWatchHit);
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;

  // Devices and files, to be set before Open; the defaults are the machine's.
  void SetPorts(const std::string& primary, const std::string& fallback);
  void SetFrameDumpFile(const std::string& path);

  // Forgets the handshake, builds the CRC table and opens the first port that answers, queueing
  // the handshake. False when none does: the link then stays idle.
  bool Open();
  // Talks over a descriptor opened elsewhere.
  void Attach(int fd);
  // Heartbeat, at most one received packet, the head's time-out.
  void Pass(uint32_t now);

  void BuildCrcTable();
  uint8_t ComputeCrc(const uint8_t* start, size_t count) const;
  // Frames and queues a copy of the payload; written at once when the queue was empty. A full
  // queue makes room by dropping its oldest waiting lamp colour, else refuses the packet.
  void SendPacket(const uint8_t* payload, uint8_t count);
  // Frames and writes at once, past the queue: acknowledgements only.
  void SendPacketNow(const uint8_t* payload, uint8_t count);
  void SendAck();
  void SendNack();
  void SendNextPacket();
  // True when a packet with a good checksum is in the receiver.
  bool ReceivePacket();

  // The descriptor is worth waiting on for bytes: open and not failing.
  bool Waitable() const { return fd >= 0 && faults.Waitable(); }
  // Bytes read from the port wait in the receiver to be handled.
  bool HoldsUnhandledBytes() const { return receiver.Buffered() > 0; }

  bool IsOpen() const { return fd >= 0; }
  int Fd() const { return fd; }
  bool HandshakeReceived() const { return handshakeReceived; }
  uint32_t LastHeartbeatTick() const { return lastHeartbeatTick; }
  const std::deque<QueuedPacket>& SendQueue() const { return sendQueue; }
  const BoardReceiver& Receiver() const { return receiver; }
  int RetriesLeft() const { return retriesLeft; }

 private:
  void HandlePacket(uint32_t now);
  void OnAck();
  void OnNack();
  // Writes the head again or, with no retry left, drops it and moves on.
  void RetryHead(bool timedOut);
  void CheckHeadTimeout(uint32_t now);
  void WriteHead();
  void PopHead();
  void Write(const uint8_t* bytes, size_t count);
  // False when no lamp colour waits behind the head.
  bool DropOldestLampColor();
  // Reads a chunk into the receiver; false when nothing came.
  bool ReadChunk();
  // Abandons a frame whose bytes stopped coming; false, for ReceivePacket.
  bool ResetIfStalled();
  // False, with a line, when the received packet is shorter than its fields need.
  bool PacketHolds(size_t size, const char* what) const;
  void OnHandshake(uint32_t now);
  void OnWatchHitPacket(uint32_t now);
  void OnControllerState(uint32_t now);
  void ReceiveFrameDump(uint32_t now);
  // Reads up to count bytes straight from the port, waiting a bounded time.
  size_t ReadBytes(uint8_t* buffer, size_t count);

  HandshakeHandler onHandshake;
  WatchHitHandler onWatchHit;
  int fd = -1;
  bool handshakeReceived = false;
  uint32_t lastHeartbeatTick = 0;
  BoardCrc crcTable;
  std::deque<QueuedPacket> sendQueue;
  BoardReceiver receiver{crcTable};
  int retriesLeft = 0;
  // When the head of the queue was last written.
  uint32_t headSentTick = 0;
  std::string ports[2];
  std::string frameDumpFile;
  PortFaults faults{"controller board"};
  bool reportedNoPort = false;
  bool reportedQueueFull = false;
  bool reportedLampDropped = false;
};
