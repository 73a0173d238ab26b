#pragma once

#include <SDL.h>

namespace TestSupport {

// A software renderer drawing into a surface; registered with the display manager.
class SoftwareScreen {
 public:
  SoftwareScreen(int w, int h);
  ~SoftwareScreen();
  SoftwareScreen(const SoftwareScreen&) = delete;
  SoftwareScreen& operator=(const SoftwareScreen&) = delete;

  SDL_Renderer* Renderer() const { return renderer; }
  SDL_Color Pixel(int x, int y) const;
  void Clear(SDL_Color c = {0, 0, 0, 0});

 private:
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

}  // namespace TestSupport
