#pragma once

#include <cstdint>

// One row of a rule set's sound registration table: the handler of the rule set Game that
// answers the command (sound, bank). BaseGame::AddSoundCallbacks registers a table in order.
template <class Game>
struct SoundRow {
  uint8_t sound;
  uint8_t bank;
  void (Game::*handler)(uint8_t sound, uint8_t bank);
};
