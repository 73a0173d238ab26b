#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/TestKey.h"

class TRONGame;

// One frame watch of the TRON machine's 128x32 display and the handler that answers it.
struct WatchRow {
  const char* name;
  uint8_t x1, y1, x2, y2;
  uint32_t checksum;
  void (TRONGame::*handler)(uint32_t);
};

constexpr uint32_t kTronWatchDebounceSeconds = 8;
constexpr size_t kTronWatchCount = 77;

// In registration order: a hit runs the watches sharing its checksum in this order.
extern const std::array<WatchRow, kTronWatchCount> kTronWatchTable;

// The keys that inject the checksums of six rows of the table, as if the board had seen them.
constexpr size_t kTronTestKeyCount = 6;
extern const TestKey kTronTestKeys[kTronTestKeyCount];
