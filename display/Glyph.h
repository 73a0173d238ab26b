#pragma once

#include <cstdint>

// One character of a bitmap font; names are those of the .fnt attributes.
struct Glyph {
  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t xoffset = 0;
  int32_t yoffset = 0;
  int32_t xadvance = 0;
  int32_t page = 0;
  int32_t chnl = 0;
  char letter = 0;
};
