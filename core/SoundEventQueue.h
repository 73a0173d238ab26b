#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "core/SoundEvent.h"

// The locked hand-over of sound commands from the bus reader's thread to the run loop.
class SoundEventQueue {
 public:
  // The instance, created on first use and never destroyed.
  static SoundEventQueue* GetInstance();

  SoundEventQueue() = default;
  SoundEventQueue(const SoundEventQueue&) = delete;
  SoundEventQueue& operator=(const SoundEventQueue&) = delete;

  void Push(const SoundEvent& event);
  size_t Size() const;
  // Takes the head out; false when the queue is empty.
  bool Pop(SoundEvent& event);

 private:
  mutable std::mutex lock;
  std::deque<SoundEvent> events;
};
