#pragma once

#include <cstdint>

// Hands a sound command straight to the game instance, past the sound bus and its queue: a
// two-byte (bank, sound) command, or a one-byte one for bank 0. Run loop's thread only.
void SimulateSoundCommand(uint8_t sound, uint8_t bank);
