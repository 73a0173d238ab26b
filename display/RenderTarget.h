#pragma once

#include <SDL.h>

// Where display objects draw: the renderer their textures are made on (null until start-up
// hands one over) and the flip of every copy they draw. The display manager fills it in, the
// objects and fonts read it, so none of them needs to know the display manager.
class RenderTarget {
 public:
  static constexpr SDL_RendererFlip kFlip = SDL_FLIP_NONE;
  // The side taken when the renderer reports no largest texture (the software renderer
  // reports 0): the largest that desktop GL renderers take, which keeps one line of text at
  // 512 points near 40 MB.
  static constexpr int kFallbackTextureSide = 16384;

  static SDL_Renderer* Renderer() { return renderer; }
  static void SetRenderer(SDL_Renderer* r) { renderer = r; }

  // The largest texture the renderer takes, width and height in pixels.
  static SDL_Point MaxTextureSize() {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) info = SDL_RendererInfo{};
    return SDL_Point{info.max_texture_width > 0 ? info.max_texture_width : kFallbackTextureSide,
                     info.max_texture_height > 0 ? info.max_texture_height
                                                 : kFallbackTextureSide};
  }

 private:
  static inline SDL_Renderer* renderer = nullptr;
};
