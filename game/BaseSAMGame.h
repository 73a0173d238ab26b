#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/AuxCommand.h"
#include "game/BaseGame.h"
#include "game/BoardLink.h"
#include "game/FrameWatch.h"
#include "game/McuCommand.h"
#include "game/PortFaults.h"
#include "game/TestKey.h"

// Base of the rule sets whose machine display the controller board watches: the frame watches,
// the auxiliary lamp and motor device and the lamp and motor commands, over the board link
// (BoardLink), whose operations it passes on. Everything runs on the run loop's thread.
class BaseSAMGame : public BaseGame {
 public:
  // Registers the object being built as the game instance.
  BaseSAMGame();

  // Resets the watches, opens the board link (queueing the handshake) and the auxiliary device.
  void Init() override;
  void GrabFrame() override;
  // BaseGame's pass, then the link pass: heartbeat, one received packet, the head's time-out.
  void Update(uint32_t ticks) override;
  // Runs, debounced, every watch that carries the checksum.
  virtual void OnFrameWatchHit(uint32_t checksum);
  // The keys whose press the run loop turns into a watch hit; none unless the rule set has some.
  virtual TestKeyTable TestKeys() const { return {}; }
  // The board's port, and the auxiliary device's when the rule set reads it; none that fails.
  InputWait InputToWaitFor() const override;
  // A rule set that reads what the auxiliary device sends says so: the run loop then wakes for
  // those bytes, and a failing port is reported.
  virtual bool ReadsAux() const { return false; }

  // Devices and files, to be set before Init; the defaults are the machine's.
  void SetBoardPorts(const std::string& primary, const std::string& fallback);
  void SetAuxPort(const std::string& path);
  void SetFrameDumpFile(const std::string& path);

  // The watch reaches the board with the next handshake reply.
  void AddFrameWatch(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint32_t checksum,
                     uint32_t debounceSeconds, FrameWatch::Callback callback,
                     const std::string& name);
  void ClearFrameWatches();
  void RegisterFrameWatches();

  // Opens the auxiliary device unless it is enabled already.
  void ConnectAux();
  void WriteAux(const uint8_t (&command)[kAuxCommandSize]);

  // Lamp patterns and the motor go to the auxiliary device while it is enabled, else to the
  // board; lamp colours always go to the board, scaled by the configured brightness.
  void SetLampPattern(uint8_t lamp, uint32_t pattern, bool enable, uint8_t lastLamp);
  void SetLampColor(uint8_t lamp, uint8_t red, uint8_t green, uint8_t blue, uint8_t fade,
                    uint8_t lastLamp);
  void SetMotor(uint8_t position);
  void SetAllLampColors(uint8_t red, uint8_t green, uint8_t blue, uint8_t fade);
  void SetAllLampPatterns(uint32_t pattern);

  void BuildCrcTable();
  uint8_t ComputeCrc(const uint8_t* start, size_t count) const;
  // Frames and queues a copy of the payload; written at once when the queue was empty.
  void SendPacket(const uint8_t* payload, uint8_t count);
  // Frames and writes at once, past the queue: acknowledgements only.
  void SendPacketNow(const uint8_t* payload, uint8_t count);
  void SendAck();
  void SendNack();
  void SendNextPacket();
  // True when a packet with a good checksum is in the receiver.
  bool ReceivePacket();

  BoardLink& Link() { return boardLink; }
  const BoardLink& Link() const { return boardLink; }

  std::vector<FrameWatch> frameWatches;
  int auxFd = -1;
  bool auxEnabled = false;

 protected:
  ~BaseSAMGame() = default;

 private:
  // A hit the board reported: served once when a watch carries the checksum.
  void OnBoardWatchHit(uint32_t checksum, uint32_t now);
  // The command bytes after the first go to the auxiliary device (padded to 7 bytes) while it
  // is enabled, else to the board.
  void SendLampOrMotor(AuxCommand aux, McuCommand board, const uint8_t* args, uint8_t count);

  BoardLink boardLink;
  std::string auxPort;
  PortFaults auxFaults{"aux device"};
};
