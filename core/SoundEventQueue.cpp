/*
 * Passes events between threads in arrival order under one mutex; Pop tests for empty and removes
 * in one locked step, so a consumer needs no Size call first.
 */
#include "core/SoundEventQueue.h"

SoundEventQueue* SoundEventQueue::GetInstance() {
  static SoundEventQueue* instance = new SoundEventQueue();
  return instance;
}

void SoundEventQueue::Push(const SoundEvent& event) {
  std::lock_guard<std::mutex> hold(lock);
  events.push_back(event);
}

size_t SoundEventQueue::Size() const {
  std::lock_guard<std::mutex> hold(lock);
  return events.size();
}

bool SoundEventQueue::Pop(SoundEvent& event) {
  std::lock_guard<std::mutex> hold(lock);
  if (events.empty()) return false;
  event = events.front();
  events.pop_front();
  return true;
}
