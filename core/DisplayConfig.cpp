#include "core/DisplayConfig.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>

namespace {

std::string WithoutSpace(const std::string& line) {
  std::string out;
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The leading decimal number of the value, or nothing (with a line) when there is none or it
// does not fit an int.
std::optional<int> Number(const std::string& key, const std::string& value) {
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

// Sets the field to the number when there is one within the range; a bad value keeps it.
void ReadNumber(int& field, const std::string& key, const std::string& value, int low = INT_MIN,
                int high = INT_MAX) {
  auto n = Number(key, value);
  if (!n) return;
  if (*n < low || *n > high) {
    fprintf(stderr, "Invalid number for %s: %s\n", key.c_str(), value.c_str());
    return;
  }
  field = *n;
}

// One line of the file, split, with the slide entry it may change.
struct Line {
  const std::string& key;
  const std::string& value;
  std::optional<Slide>& open;
};

template <int DisplayConfig::*field, int low = INT_MIN, int high = INT_MAX>
void SetNumber(DisplayConfig& config, const Line& line) {
  ReadNumber(config.*field, line.key, line.value, low, high);
}

// A flag turns on for the number 1 and never back off.
template <bool DisplayConfig::*flag>
void SetFlag(DisplayConfig& config, const Line& line) {
  if (auto n = Number(line.key, line.value); n && *n == 1) config.*flag = true;
}

// Only the key's presence counts.
template <bool DisplayConfig::*flag>
void SetPresent(DisplayConfig& config, const Line&) {
  config.*flag = true;
}

template <std::string DisplayConfig::*field>
void SetText(DisplayConfig& config, const Line& line) {
  config.*field = line.value;
}

void SetBrightness(DisplayConfig& config, const Line& line) {
  if (auto n = Number(line.key, line.value)) config.brightness = std::clamp(*n, 0, 4);
}

// Closes the open slide entry and opens the next.
void OpenSlide(DisplayConfig& config, const Line& line) {
  if (line.open) config.slides.push_back(*line.open);
  line.open.emplace(line.value);
}

// Before the first slide the slide keys are ignored, their values not even read.
template <int Slide::*field>
void SetSlideNumber(DisplayConfig&, const Line& line) {
  if (line.open) ReadNumber((*line.open).*field, line.key, line.value);
}

template <std::string Slide::*field>
void SetSlideText(DisplayConfig&, const Line& line) {
  if (line.open) (*line.open).*field = line.value;
}

struct KeyRow {
  const char* key;
  void (*apply)(DisplayConfig& config, const Line& line);
};

// In the order each line is tested against them; the first that matches wins.
const KeyRow kKeys[] = {
    {"width", SetNumber<&DisplayConfig::width>},
    {"vantol", SetPresent<&DisplayConfig::vantol>},
    {"show_grid", SetFlag<&DisplayConfig::show_grid>},
    {"height", SetNumber<&DisplayConfig::height>},
    {"soundcalldumps", SetFlag<&DisplayConfig::soundcalldumps>},
    {"bgimage", SetText<&DisplayConfig::bgimage>},
    {"disable_gameplay_lamps", SetFlag<&DisplayConfig::disable_gameplay_lamps>},
    {"brightness", SetBrightness},
    {"slide", OpenSlide},
    {"delay", SetSlideNumber<&Slide::delay>},
    {"transition", SetSlideText<&Slide::transition>},
    {"xoffset", SetSlideNumber<&Slide::xoffset>},
    {"yoffset", SetSlideNumber<&Slide::yoffset>},
    {"game", SetText<&DisplayConfig::game>},
    {"remote_port", SetNumber<&DisplayConfig::remote_port, 0, 65535>},
    {"remote_address", SetText<&DisplayConfig::remote_address>},
    {"sound_bus_strobe", SetNumber<&DisplayConfig::sound_bus_strobe, 0, INT_MAX>},
};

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
  for (const KeyRow& row : kKeys) {
    if (key == row.key) {
      row.apply(*this, Line{key, value, open});
      return;
    }
  }
}
