#pragma once

#include <cstddef>
#include <cstdint>

// First bytes of the auxiliary lamp and motor device's raw 7-byte commands.
enum class AuxCommand : uint8_t {
  LampPatternOn = 2,
  LampPatternOff = 3,
  Motor = 4,
};

constexpr size_t kAuxCommandSize = 7;
