#pragma once

#include <cstddef>
#include <cstdint>

// The name of one of the machine's sound commands, for the log only.
struct SoundNameEntry {
  uint8_t sound;
  uint8_t bank;
  const char* name;
};

// A rule set's table of sound-command names; no entry is added or changed at run time.
class SoundNameTable {
 public:
  constexpr SoundNameTable() = default;
  template <size_t N>
  constexpr explicit SoundNameTable(const SoundNameEntry (&table)[N]) : entries(table), count(N) {}

  // The name of the first entry whose sound and bank both match; "" when none does.
  const char* Find(uint8_t sound, uint8_t bank) const;
  // Prints "Sound <name> playing" for a command's bytes, decoded as the dispatch decodes them.
  void LogCommand(const uint8_t* bytes, int count) const;
  size_t Size() const { return count; }

 private:
  const SoundNameEntry* entries = nullptr;
  size_t count = 0;
};
