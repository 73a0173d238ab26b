#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/wpc/custom/SoundCall.h"

// The display map file: one sound call a line, as number|folder|mode|interject|name.
class DisplayMap {
 public:
  // The call that one line of the file holds, with its registration lines on standard output.
  // A blank line or a comment gives nothing; so does a bad line, reported on standard error.
  static std::optional<SoundCall> ReadLine(const std::string& line);
  // Every call of the file, in line order; a missing file prints one line and gives none.
  static std::vector<SoundCall> Load(const std::string& path);

  static constexpr size_t kFields = 5;
};
