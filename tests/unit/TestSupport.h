#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/Animation.h"
#include "tests/unit/SoftwareScreen.h"
#include "tests/unit/TempDir.h"

class GameObject;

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

// What the call wrote to standard output.
std::string Stdout(const std::function<void()>& call);

// The lines of a captured output, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// How often the piece occurs in the text (overlapping ones too).
size_t Count(const std::string& text, const std::string& piece);

// The animation slots of an object that move this property, in slot order.
std::vector<Animation> Slots(const GameObject& object, const std::string& key);
// The animation moves from `from` to `to` with that easing, starting at `start`, over `ms`.
void ExpectMove(const Animation& a, int from, int to, LerpFunc ease, uint32_t start, uint32_t ms);
}  // namespace TestSupport
