#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/GpioInput.h"
#include "core/SoundEventQueue.h"

// Assembles the bytes on the sound bus into commands of one to three bytes and queues each
// complete one; optionally on a thread of its own that takes a byte at each strobe edge.
class SoundBusReader {
 public:
  using PinReader = std::function<int(int pin)>;
  using EdgeWaiter = std::function<GpioInput::Wait(int timeoutMs)>;

  SoundBusReader(SoundEventQueue& queue, PinReader readPin);
  ~SoundBusReader();
  SoundBusReader(const SoundBusReader&) = delete;
  SoundBusReader& operator=(const SoundBusReader&) = delete;

  // The byte now on the data lines, bit n from pin n.
  uint8_t ReadSoundBus();
  void ResetSoundCommand();
  // Takes the byte now on the bus into the current command.
  void ProcessSoundBusByte();

  // Starts the thread that calls ProcessSoundBusByte at every edge the waiter reports.
  void Start(EdgeWaiter waitEdge);
  // Stops and joins the thread; the waiter is polled often enough for this to be quick.
  void Stop();
  bool Running() const { return thread.joinable(); }

  static constexpr int kPollMs = 100;

 private:
  static int CommandLength(uint8_t first);
  void Complete();
  void Run(EdgeWaiter waitEdge);

  SoundEventQueue& queue;
  PinReader readPin;
  int soundBusPins[GpioInput::kDataPins] = {};
  uint8_t soundCommandBuffer[6] = {};
  int soundByteCount = 0;
  int soundCommandLength = 1;
  std::thread thread;
  std::atomic<bool> stopping{false};
};
