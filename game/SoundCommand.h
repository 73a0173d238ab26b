#pragma once

#include <cstdint>

// One sound command as the rule sets see it: a sound number and its bank.
struct SoundCommand {
  uint8_t sound = 0;
  uint8_t bank = 0;

  // A command of two or more bytes starts (bank, sound) on the wire; a shorter one is a sound of
  // bank 0, taken from the first byte. Only one- and two-byte commands are dispatched.
  static SoundCommand Decode(const uint8_t* bytes, int count) {
    if (count >= 2) return {bytes[1], bytes[0]};
    return {bytes[0], 0};
  }

  // The key of the game's callback and arrival maps: the bank in the high byte.
  uint16_t Key() const { return static_cast<uint16_t>(bank * 256 + sound); }
};
