/*
 * Turns a text file of sound calls into SoundCall records. Load hands each line to ReadLine, which
 * strips whitespace, splits the rest at the bars, reads three pieces as numbers and copies the
 * other two as text. A line that fails at one of these steps is dropped and reading goes on, so a
 * bad entry costs only itself.
 */
#include "rules/wpc/custom/DisplayMap.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "core/Utilities.h"

namespace {

constexpr const char* kDelimiter = "|";
constexpr char kComment = '#';

// The pieces of a line that hold numbers, and what each one means.
struct NumberPiece {
  size_t index;
  const char* meaning;
};

const NumberPiece kSoundNumber = {0, "sound number"};
const NumberPiece kSelectionMode = {2, "selection mode"};
const NumberPiece kInterject = {3, "interject"};

// Whitespace goes from inside the pieces too, not just around them: the name "Big Win" is stored
// as "BigWin", and a folder with a space in its name cannot be written in the file. A carriage
// return at the end of a line disappears the same way.
std::string WithoutSpace(const std::string& line) {
  std::string out;
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The leading decimal number of the piece (optional sign, then digits; the rest ignored), or
// nothing when it has none or the number does not fit an int.
std::optional<int> DecimalPrefix(const std::string& piece) {
  size_t i = 0;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
  int64_t n = 0;
  size_t digits = 0;
  for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i, ++digits) {
    n = n * 10 + (piece[i] - '0');
    // Stops long before n could overflow. The bound lies one past INT_MAX so that the digits of
    // INT_MIN get through; with a 32-bit int, 2147483648 passes here and is refused below unless
    // it had a minus sign.
    if (n > int64_t{INT_MAX} + 1) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (negative) n = -n;
  if (n < INT_MIN || n > INT_MAX) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<int> ReadNumber(const std::string& line, const std::vector<std::string>& pieces,
                              const NumberPiece& what) {
  const std::string& piece = pieces[what.index];
  std::optional<int> n = DecimalPrefix(piece);
  if (!n) {
    fprintf(stderr, "Invalid line: %s\n", line.c_str());
    fprintf(stderr, "Expected a decimal number within int range in piece %zu (%s), got %s\n",
            what.index + 1, what.meaning, piece.c_str());
  }
  return n;
}

void PrintRegistration(const SoundCall& call) {
  printf("Registered sound call %u\n", call.soundNumber);
  printf("   Directory: %s\n", call.directory.c_str());
  printf("   Selection Mode: %u\n", call.selectionMode);
  printf("   Interject: %u\n", call.interject);
  printf("   Pretty Name: %s\n", call.prettyName.c_str());
  printf("\n");
}

}  // namespace

std::optional<SoundCall> DisplayMap::ReadLine(const std::string& raw) {
  const std::string line = WithoutSpace(raw);
  if (line.empty() || line[0] == kComment) return std::nullopt;
  const std::vector<std::string> pieces = Split(line, kDelimiter);
  // Must come before pieces is indexed, here and in ReadNumber. Extra pieces are no error but are
  // ignored, so a bar inside the name cuts the name off there.
  if (pieces.size() < kFields) {
    fprintf(stderr, "Invalid line: %s\n", line.c_str());
    fprintf(stderr, "Expected %zu elements in line, got %zu\n", kFields, pieces.size());
    return std::nullopt;
  }
  const std::optional<int> number = ReadNumber(line, pieces, kSoundNumber);
  if (!number) return std::nullopt;
  const std::optional<int> mode = ReadNumber(line, pieces, kSelectionMode);
  if (!mode) return std::nullopt;
  const std::optional<int> interject = ReadNumber(line, pieces, kInterject);
  if (!interject) return std::nullopt;
  SoundCall call;
  // Each number keeps the low bits that its field holds.
  call.soundNumber = static_cast<uint16_t>(*number);
  call.directory = pieces[1];
  // A mode of 256 becomes 0 and so picks random files; -1 becomes 255 and plays in sequence.
  call.selectionMode = static_cast<uint8_t>(*mode);
  call.interject = static_cast<uint8_t>(*interject);
  call.prettyName = pieces[4];
  PrintRegistration(call);
  return call;
}

std::vector<SoundCall> DisplayMap::Load(const std::string& path) {
  std::vector<SoundCall> calls;
  std::ifstream in;
  // On some platforms an ifstream opens a directory without complaint, so a directory is ruled out
  // first and treated like a missing file.
  if (FileExists(path) && !IsDirectory(path)) in.open(path);
  if (!in.is_open()) {
    printf("No display map found in %s - nothing to load\n", path.c_str());
    return calls;
  }
  std::string line;
  while (std::getline(in, line))
    if (std::optional<SoundCall> call = ReadLine(line)) calls.push_back(std::move(*call));
  return calls;
}
