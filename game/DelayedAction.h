#pragma once

#include <cstdint>
#include <functional>

// What a delayed action runs; the argument is passed through untouched and not owned.
using ActionCallback = std::function<void(void*)>;

// One named one-shot action; its name is its key in the game's action map.
struct DelayedAction {
  uint32_t due = 0;
  // Taken from a counter that every scheduling advances, so a walk can tell an action that
  // was re-armed while it ran from one that was not.
  uint64_t sequence = 0;
  ActionCallback callback;
  void* argument = nullptr;
};
