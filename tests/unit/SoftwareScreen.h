#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

class Font;

namespace TestSupport {

// A software renderer drawing into a surface; registered with the display manager. The scene
// and the fonts made while it is up hold textures of its renderer, so they go with it: at the
// end the display manager holds no layers and the font registry is back as the screen found it.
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
  std::map<std::string, std::shared_ptr<Font>> fontsFound;
};

}  // namespace TestSupport
