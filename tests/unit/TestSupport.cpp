#include "tests/unit/TestSupport.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "display/DisplayManager.h"

namespace TestSupport {

void InitMedia() {
  static bool done = false;
  if (done) return;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) < 0)
    throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  if (TTF_Init() < 0) throw std::runtime_error("TTF_Init failed");
  done = true;
}

SoftwareScreen::SoftwareScreen(int w, int h) {
  InitMedia();
  surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  renderer = SDL_CreateSoftwareRenderer(surface);
  if (!surface || !renderer) throw std::runtime_error("software renderer");
  Clear();
  DisplayManager::GetInstance()->SetRenderer(renderer);
}

SoftwareScreen::~SoftwareScreen() {
  if (DisplayManager::GetInstance()->GetRenderer() == renderer)
    DisplayManager::GetInstance()->SetRenderer(nullptr);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

void SoftwareScreen::Clear(SDL_Color c) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer);
}

SDL_Color SoftwareScreen::Pixel(int x, int y) const {
  SDL_Color c{0, 0, 0, 0};
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return c;
  auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
  uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
  SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/pdtest.XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
  std::ofstream out(File(name), std::ios::binary);
  out << content;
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

}  // namespace TestSupport
