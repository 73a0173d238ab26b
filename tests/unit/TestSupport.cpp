/*
 * Brings up SDL without a real screen and supplies the helpers that tests use to make images,
 * capture output and inspect animations. InitMedia must have succeeded before a test relies on SDL
 * video or fonts. The other helpers keep no state between calls.
 */
#include "tests/unit/TestSupport.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "display/GameObject.h"

namespace TestSupport {

void InitMedia() {
  static bool done = false;
  if (done) return;
  // The final 0 keeps a driver that is already set in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) < 0)
    throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  if (TTF_Init() < 0) throw std::runtime_error("TTF_Init failed");
  // Set last, so after a failed start the next call tries again.
  done = true;
}

std::string DejaVuPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

void WritePng(const std::string& path, int w, int h, SDL_Color fill) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, fill.r, fill.g, fill.b, fill.a));
  if (IMG_SavePNG(s, path.c_str()) != 0) throw std::runtime_error("IMG_SavePNG " + path);
  SDL_FreeSurface(s);
}

bool Near(SDL_Color got, SDL_Color want, int tolerance) {
  auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
  return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b) && close(got.a, want.a);
}

std::string Stdout(const std::function<void()>& call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line: "a\nb\n" gives two lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  // The search resumes one character further on, not after the match, so "aa" is found twice in
  // "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
  return n;
}

std::vector<Animation> Slots(const GameObject& object, const std::string& key) {
  std::vector<Animation> found;
  // All slots are visited, so one property can yield several animations.
  for (int i = 0; i < GameObject::kSlotCount; ++i)
    if (object.Slot(i).lval == key) found.push_back(object.Slot(i));
  return found;
}

void ExpectMove(const Animation& a, int from, int to, LerpFunc ease, uint32_t start, uint32_t ms) {
  EXPECT_EQ(a.startVal, from);
  EXPECT_EQ(a.endVal, to);
  EXPECT_EQ(a.func, ease);
  EXPECT_EQ(a.startTime, start);
  // The duration is the difference of the two times, so a delay in the start does not count
  // towards it.
  EXPECT_EQ(a.endTime - a.startTime, ms);
}

}  // namespace TestSupport
