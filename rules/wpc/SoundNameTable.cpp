/*
 * Scans the table in order for a name and logs it; a default-built table has no entries, so the
 * scan never runs.
 */
#include "rules/wpc/SoundNameTable.h"

#include <cstdio>

#include "game/SoundCommand.h"

const char* SoundNameTable::Find(uint8_t sound, uint8_t bank) const {
  for (size_t i = 0; i < count; ++i) {
    const SoundNameEntry& entry = entries[i];
    // A null name becomes empty text, because %s in printf must not get null.
    if (entry.sound == sound && entry.bank == bank) return entry.name ? entry.name : "";
  }
  return "";
}

void SoundNameTable::LogCommand(const uint8_t* bytes, int count) const {
  const SoundCommand command = SoundCommand::Decode(bytes, count);
  printf("Sound %s playing\n", Find(command.sound, command.bank));
}
