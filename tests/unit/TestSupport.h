#pragma once

#include <SDL.h>

#include <string>

#include "tests/unit/SoftwareScreen.h"
#include "tests/unit/TempDir.h"

// Shared pieces of the unit tests: a software screen, a scratch folder, generated fixtures.
namespace TestSupport {

// Initialises SDL (video, dummy driver), SDL_image and SDL_ttf once per process.
void InitMedia();

// Debian's DejaVu Sans, the TTF fixture.
std::string DejaVuPath();

// Writes a w x h PNG filled with one colour.
void WritePng(const std::string& path, int w, int h, SDL_Color fill);

// True when the colour is within tolerance of the expected one (alpha included).
bool Near(SDL_Color got, SDL_Color want, int tolerance = 2);
}  // namespace TestSupport
