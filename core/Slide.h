#pragma once

#include <string>

// One slide entry of the configuration file.
struct Slide {
  Slide(const std::string& path, int delay = 0, int xoffset = 0, int yoffset = 0);

  std::string path;
  std::string transition;
  int delay;
  // 0 image, 1 video (".mp4" or ".ogv" anywhere in the path), 2 no path.
  int kind;
  int xoffset;
  int yoffset;
};
