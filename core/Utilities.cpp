/*
 * Covers file checks, text splitting, key numbers, random values and colour tests. The two file
 * pickers share MatchingFiles, which lists the directory afresh on each call, and differ in how
 * they choose from the result. No state is kept between calls here, though GetRandomFile advances
 * the process-wide rand() sequence.
 */
#include "core/Utilities.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

bool FileExists(const std::string& path) {
  struct stat st;
  // True for a directory as well; stat follows symbolic links, so a dangling link counts as
  // absent.
  return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> Split(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  if (delimiter.empty()) {
    if (!text.empty()) pieces.push_back(text);
    return pieces;
  }
  std::string rest = text;
  while (!rest.empty()) {
    size_t at = rest.find(delimiter);
    if (at == std::string::npos) {
      pieces.push_back(rest);
      break;
    }
    pieces.push_back(rest.substr(0, at));
    rest.erase(0, at + delimiter.size());
    // A delimiter at the very end leaves an empty last piece: "a,b," gives "a", "b" and "". Empty
    // text gives no pieces, as the loop is not entered.
    if (rest.empty()) pieces.emplace_back();
  }
  return pieces;
}

uint8_t MapKeyCode(uint8_t key) {
  // Letters give 1 to 26 and digits 27 to 36, so 'c' is 3 and '0' is 27.
  if (key >= 'a' && key <= 'z') return key - 'a' + 1;
  if (key >= '0' && key <= '9') return key - '0' + 27;
  switch (key) {
    case ',':
      return 72;
    case '-':
      return 61;
    case '.':
      return 73;
    case '/':
      return 74;
    default:
      return key;
  }
}

std::string RandomString(unsigned length) {
  static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::mt19937 generator(device());
  // sizeof counts the terminating null: 63 for 62 characters, so the last valid index is 61.
  std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) - 2);
  std::string text;
  text.reserve(length);
  for (unsigned i = 0; i < length; ++i) text += kAlphabet[pick(generator)];
  return text;
}

int RandomInt(int lo, int hi) {
  // The distribution requires lo <= hi; reversed bounds would be undefined behaviour.
  if (lo > hi) std::swap(lo, hi);
  std::random_device device;
  std::mt19937 generator(device());
  return std::uniform_int_distribution<int>(lo, hi)(generator);
}

namespace {

enum class Listing { kRandomPick, kIndexPick };

bool IsSubdirectory(const std::string& path, const dirent& entry) {
  // Some file systems report no type, and then lstat decides. Both ways a symbolic link to a
  // directory is not a subdirectory, so it can be listed as a file.
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Full paths of the matching files, in listing order, with each pick's own progress lines.
std::vector<std::string> MatchingFiles(const std::string& directory, const std::string& extension,
                                       Listing listing) {
  std::vector<std::string> paths;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return paths;
  const std::string prefix =
      (!directory.empty() && directory.back() == '/') ? directory : directory + "/";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = prefix + name;
    if (IsSubdirectory(path, *entry)) continue;
    size_t dot = name.rfind('.');
    // The extension is what follows the last dot, so "a.tar.gz" gives "gz"; a name without a dot
    // is compared whole. The caller passes the extension without its dot, in matching case.
    const std::string own = dot == std::string::npos ? name : name.substr(dot + 1);
    if (listing == Listing::kRandomPick) printf("%s%s\n", extension.c_str(), own.c_str());
    if (!extension.empty() && extension != own) continue;
    if (listing == Listing::kRandomPick)
      printf("PASS %s\n", name.c_str());
    else
      printf("  %s\n", name.c_str());
    paths.push_back(path);
  }
  closedir(dir);
  return paths;
}

}  // namespace

std::string GetRandomFile(const std::string& directory, const std::string& extension) {
  printf("Getting random file in dir %s\n", directory.c_str());
  std::vector<std::string> paths = MatchingFiles(directory, extension, Listing::kRandomPick);
  if (paths.empty()) return "";
  // rand() is never seeded: the same sequence on every start.
  return paths[static_cast<size_t>(rand()) % paths.size()];
}

std::string GetFileByIndex(const std::string& directory, unsigned index,
                           const std::string& extension) {
  std::vector<std::string> paths = MatchingFiles(directory, extension, Listing::kIndexPick);
  if (paths.empty()) return "";
  // readdir promises no order, so sorting is what ties an index to the same file while the
  // directory is unchanged. An index past the end wraps: 4 of 3 files picks the second.
  std::sort(paths.begin(), paths.end());
  return paths[index % paths.size()];
}

time_t CurrentTime() { return time(nullptr); }

bool ColorsEqual(SDL_Color a, SDL_Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool IsEmptyColorSet(ColorSet set) {
  const SDL_Color none{0, 0, 0, 0};
  return set.value == 0 && ColorsEqual(set.colors[0], none) && ColorsEqual(set.colors[1], none) &&
         ColorsEqual(set.colors[2], none);
}
