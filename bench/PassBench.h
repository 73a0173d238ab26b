#pragma once

// What the pass-cost benchmarks share: a software renderer for a screen, plain PNG files for the
// scene to load, and the timing of a scene pass against a bare SDL pass in paired rounds.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace PassBench {

// A software renderer drawing into a surface of that size; null, with the reason on stderr,
// when SDL cannot make one.
inline SDL_Renderer* SoftwareRenderer(int w, int h) {
  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  SDL_Renderer* renderer = screen ? SDL_CreateSoftwareRenderer(screen) : nullptr;
  if (!renderer) fprintf(stderr, "Software renderer: %s\n", SDL_GetError());
  return renderer;
}

// A PNG of one colour drawn from the seed, in folders made as needed; the run ends when it
// cannot be written.
inline void WriteImage(const std::string& path, int w, int h, int seed, uint8_t alpha) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, seed * 37 % 256, seed * 91 % 256, 200, alpha));
  if (IMG_SavePNG(s, path.c_str()) != 0) {
    fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), SDL_GetError());
    exit(1);
  }
  SDL_FreeSurface(s);
}

// Microseconds per pass of one round.
template <typename Pass>
double TimeRound(int passes, Pass pass) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i) pass();
  std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / passes;
}

struct PassTimes {
  double scene;
  double bare;
};

// Each round times the scene's passes and then the bare ones, back to back; of each, the
// quickest round counts: the one least disturbed by the rest of the machine.
template <typename ScenePass, typename BarePass>
PassTimes PairedRounds(int rounds, int passesPerRound, ScenePass scenePass, BarePass barePass) {
  std::vector<double> scene, bare;
  for (int r = 0; r < rounds; ++r) {
    scene.push_back(TimeRound(passesPerRound, scenePass));
    bare.push_back(TimeRound(passesPerRound, barePass));
  }
  return {*std::min_element(scene.begin(), scene.end()),
          *std::min_element(bare.begin(), bare.end())};
}

}  // namespace PassBench
