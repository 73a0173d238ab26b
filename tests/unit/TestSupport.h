#pragma once

#include <SDL.h>

#include <string>

// Shared pieces of the unit tests: a software screen, a scratch folder, generated fixtures.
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

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path; }
  std::string File(const std::string& name) const { return path + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;

 private:
  std::string path;
};

// Initialises SDL (video, dummy driver), SDL_image and SDL_ttf once per process.
void InitMedia();

// Debian's DejaVu Sans, the TTF fixture.
std::string DejaVuPath();

// Writes a w x h PNG filled with one colour.
void WritePng(const std::string& path, int w, int h, SDL_Color fill);

// True when the colour is within tolerance of the expected one (alpha included).
bool Near(SDL_Color got, SDL_Color want, int tolerance = 2);
}  // namespace TestSupport
