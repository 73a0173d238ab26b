/*
 * Builds a command's bytes as they come on the wire, bank first, and passes them to
 * OnSoundCommand: sound 5 of bank 2 goes as {2, 5}.
 */
#include "game/SimulateSoundCommand.h"

#include <cstdio>

#include "game/BaseGame.h"

void SimulateSoundCommand(uint8_t sound, uint8_t bank) {
  printf("Simulating sound command sound: %u bank: %u\n", sound, bank);
  const uint8_t twoBytes[2] = {bank, sound};
  const uint8_t oneByte[2] = {sound, 0};
  if (bank != 0)
    BaseGame::GetInstance()->OnSoundCommand(twoBytes, 2);
  else
    BaseGame::GetInstance()->OnSoundCommand(oneByte, 1);
}
