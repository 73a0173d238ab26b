#include "core/DisplayConfig.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>

namespace {
const char* const kGames[] = {"tron", "tz", "tom", "cftbl", "custom"};

std::string WithoutSpace(const std::string& line) {
  std::string out;
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}
}  // namespace

DisplayConfig* DisplayConfig::GetInstance() {
  static DisplayConfig* instance = new DisplayConfig();
  return instance;
}

void DisplayConfig::Load(const std::string& path) {
  show_grid = false;
  vantol = false;
  disable_gameplay_lamps = false;
  bgimage.clear();
  brightness = 4;
  std::ifstream in(path);
  if (!in) {
    printf("Could not open config file %s\n", path.c_str());
    return;
  }
  std::optional<Slide> open;
  std::string line;
  while (std::getline(in, line)) {
    line = WithoutSpace(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    std::string key = line.substr(0, eq);
    std::string value = eq == std::string::npos ? line : line.substr(eq + 1);
    printf("%s %s\n", key.c_str(), value.c_str());
    Apply(key, value, open);
  }
  if (open) slides.push_back(*open);
  printf("Loaded %zu slides\n", slides.size());
}

void DisplayConfig::Apply(const std::string& key, const std::string& value,
                          std::optional<Slide>& open) {
  if (key == "width") {
    ReadNumber(width, key, value);
  } else if (key == "vantol") {
    vantol = true;
  } else if (key == "show_grid") {
    ReadFlag(show_grid, key, value);
  } else if (key == "height") {
    ReadNumber(height, key, value);
  } else if (key == "soundcalldumps") {
    ReadFlag(soundcalldumps, key, value);
  } else if (key == "bgimage") {
    bgimage = value;
  } else if (key == "disable_gameplay_lamps") {
    ReadFlag(disable_gameplay_lamps, key, value);
  } else if (key == "brightness") {
    if (auto n = Number(key, value)) brightness = std::clamp(*n, 0, 4);
  } else if (key == "slide") {
    if (open) slides.push_back(*open);
    open.emplace(value);
  } else if (key == "delay" || key == "transition" || key == "xoffset" || key == "yoffset") {
    if (open) ApplySlideKey(key, value, *open);
  } else if (key == "game") {
    ReadGame(value);
  } else if (key == "remote_port") {
    ReadNumber(remote_port, key, value, 0, 65535);
  } else if (key == "remote_address") {
    remote_address = value;
  } else if (key == "sound_bus_strobe") {
    ReadNumber(sound_bus_strobe, key, value, 0, INT_MAX);
  }
}

void DisplayConfig::ApplySlideKey(const std::string& key, const std::string& value,
                                  Slide& slide) {
  if (key == "transition") {
    slide.transition = value;
  } else {
    int& field = key == "delay" ? slide.delay : key == "xoffset" ? slide.xoffset : slide.yoffset;
    ReadNumber(field, key, value);
  }
}

std::optional<int> DisplayConfig::Number(const std::string& key, const std::string& value) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long n = 0;
  size_t digits = 0;
  for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i, ++digits) {
    n = n * 10 + (value[i] - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) n = -n;
  if (digits == 0 || n > INT_MAX || n < INT_MIN) {
    fprintf(stderr, "Invalid number for %s: %s\n", key.c_str(), value.c_str());
    return std::nullopt;
  }
  return static_cast<int>(n);
}

void DisplayConfig::ReadNumber(int& field, const std::string& key, const std::string& value,
                               int low, int high) {
  auto n = Number(key, value);
  if (!n) return;
  if (*n < low || *n > high) {
    fprintf(stderr, "Invalid number for %s: %s\n", key.c_str(), value.c_str());
    return;
  }
  field = *n;
}

void DisplayConfig::ReadFlag(bool& flag, const std::string& key, const std::string& value) {
  if (auto n = Number(key, value); n && *n == 1) flag = true;
}

void DisplayConfig::ReadGame(const std::string& value) {
  for (const char* known : kGames) {
    if (value == known) {
      game = value;
      return;
    }
  }
  fprintf(stderr, "Unknown game %s, running tron\n", value.c_str());
  game = "tron";
}
