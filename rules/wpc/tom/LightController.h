#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// The expansion light controller: a write-only serial device taking six-byte frames, and the
// time it counts as busy with the last effect. Runs on the run loop's thread.
class LightController {
 public:
  enum Command : uint8_t { kOff = 0, kEffect1 = 1, kEffect2 = 2, kEffect3 = 3, kEffect4 = 4 };

  static constexpr size_t kFrameSize = 6;
  using Frame = std::array<uint8_t, kFrameSize>;
  using FrameHook = std::function<void(const Frame&)>;

  static constexpr uint8_t kStartOfFrame = 0xFE;
  static constexpr int kBaud = 115200;
  // What one unit of an effect's duration counts for.
  static constexpr uint32_t kMsPerDurationUnit = 1100;
  // A stuck adapter holds the run loop this long at most per frame.
  static constexpr int kDrainPolls = 20;
  static constexpr int kDrainPollMicroseconds = 1000;

  LightController() = default;
  ~LightController();
  LightController(const LightController&) = delete;
  LightController& operator=(const LightController&) = delete;

  // A device that cannot be opened, or is not a terminal, prints a line on stderr and leaves
  // the controller without port; the busy time still moves as if frames went out.
  bool Open(const std::string& path);
  bool IsOpen() const { return port >= 0; }
  int Port() const { return port; }

  // Command 0 is the lights-off frame, whatever the arguments; it neither waits for nor
  // changes the busy time. Commands 1, 2 and 4 are dropped while busy; 3 always goes out.
  // The busy time starts anew with every effect that is not dropped.
  void Send(Command command, uint8_t r, uint8_t g, uint8_t b, uint8_t duration);
  void Off() { Send(kOff, 0, 0, 0, 0); }

  // Wrap-safe: the time since the last effect against its length.
  bool Busy(uint32_t now) const { return static_cast<uint32_t>(now - busyStart) < busyFor; }
  uint32_t BusyUntil() const { return busyStart + busyFor; }

  // Called with every frame written whole to the port, after it was written.
  void SetFrameHook(FrameHook hook) { frameHook = std::move(hook); }

 private:
  void Write(const Frame& frame);
  // Waits, bounded, until the output queue is empty.
  void Drain();

  int port = -1;
  // The device took no whole frame last time.
  bool stalled = false;
  uint32_t busyStart = 0;
  uint32_t busyFor = 0;
  FrameHook frameHook;
};
