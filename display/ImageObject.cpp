/*
 * Loads one picture into a texture and draws it from the object's properties. The constructor lets
 * the base set its defaults, then Load overwrites the size with the picture's. Render reads
 * position, scale and angle afresh on each draw. The object owns the texture and frees it in
 * Destroy or, failing that, in the destructor.
 */
#include "display/ImageObject.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "display/RenderTarget.h"

namespace {
// size * scale truncated toward zero, held inside int's range (scales come from outside).
int Scaled(int size, float scale) {
  // 101 at scale 0.5 is 50.5 and becomes 50. NaN is caught first because clamp would let it
  // through to an undefined cast.
  double v = static_cast<float>(size) * scale;
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}
}  // namespace

ImageObject::ImageObject(const std::string& name, int x, int y, int renderOrder, bool active,
                         const std::string& path)
    : GameObject(name, x, y, 0, 0, renderOrder, active) {
  Load(path);
}

ImageObject::~ImageObject() {
  printf("ImageObject Destructor called\n");
  if (texture) SDL_DestroyTexture(texture);
}

void ImageObject::Load(const std::string& path) {
  SDL_Surface* surface = IMG_Load(path.c_str());
  if (surface) {
    Set("a", 255);
    Set("w", surface->w);
    Set("h", surface->h);
    texture = SDL_CreateTextureFromSurface(RenderTarget::Renderer(), surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(surface);
  }
  // Covers both failures: a file that did not load and a texture that could not be created. In the
  // second case the size is already set.
  if (!texture) {
    printf("Could not load %s\n%s\n", path.c_str(), SDL_GetError());
    Set("active", false);
  }
}

void ImageObject::Destroy() {
  printf("ImageObject Destroy called\n");
  if (!texture) return;
  printf("Freeing texture\n");
  SDL_DestroyTexture(texture);
  // Null keeps the destructor from freeing it again and makes Render return early.
  texture = nullptr;
}

void ImageObject::Update(uint32_t ticks) { GameObject::Update(ticks); }

void ImageObject::Render(SDL_Renderer* renderer) {
  if (!texture) return;
  // Alpha stays with the texture, so it is applied again after a property was set.
  if (IsDirty()) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture, static_cast<uint8_t>(Get<int>("a")));
  }
  // Widened before adding, so an offset cannot overflow int; DrawRect then refuses what does not
  // fit.
  auto dst = DrawRect(int64_t{Get<int>("x")} + Get<int>("xOffset"),
                      int64_t{Get<int>("y")} + Get<int>("yOffset"),
                      Scaled(Get<int>("w"), Get<float>("scaleX")),
                      Scaled(Get<int>("h"), Get<float>("scaleY")));
  if (!dst) return;
  SDL_RenderCopyEx(renderer, texture, nullptr, &*dst, Get<int>("angle"), nullptr,
                   RenderTarget::kFlip);
  GameObject::Render(renderer);
}
