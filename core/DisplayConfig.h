#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Slide.h"

// The settings of "/boot/DisplayConfig.txt": read once at start-up, read-only afterwards.
class DisplayConfig {
 public:
  // The process-wide record, made with the defaults on first use and never destroyed.
  static DisplayConfig* GetInstance();

  // Reads the key=value file; a file that cannot be opened leaves the defaults.
  void Load(const std::string& path);

  int width = 1024;
  int height = 600;
  bool vantol = false;
  bool show_grid = false;
  int brightness = 4;
  bool disable_gameplay_lamps = false;
  std::string bgimage;
  std::vector<Slide> slides;
  bool soundcalldumps = false;
  // Rule set to run, as written; the rule-set factory knows which names exist.
  std::string game = "tron";
  // TCP port of the remote display server; 0 turns it off.
  int remote_port = 9999;
  std::string remote_address = "127.0.0.1";
  // GPIO line that strobes each sound-bus byte; -1 keeps the reader off.
  int sound_bus_strobe = -1;

 private:
  // Applies the first key of the key table that matches; other keys are ignored.
  void Apply(const std::string& key, const std::string& value, std::optional<Slide>& open);
};
