#pragma once

#include <SDL_keycode.h>

#include <cstddef>
#include <cstdint>

// A key that injects a frame-watch hit, as if the controller board had reported the checksum.
struct TestKey {
  SDL_Keycode key;
  uint32_t checksum;
};

// A rule set's table of test keys, walked in its order.
struct TestKeyTable {
  TestKeyTable() = default;
  template <size_t N>
  constexpr TestKeyTable(const TestKey (&table)[N]) : rows(table), count(N) {}

  const TestKey* begin() const { return rows; }
  const TestKey* end() const { return rows + count; }

  const TestKey* rows = nullptr;
  size_t count = 0;
};
