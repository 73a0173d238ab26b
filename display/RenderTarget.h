#pragma once

#include <SDL.h>

// Where display objects draw: the renderer their textures are made on (null until start-up
// hands one over) and the flip of every copy they draw. The display manager fills it in, the
// objects and fonts read it, so none of them needs to know the display manager.
class RenderTarget {
 public:
  static constexpr SDL_RendererFlip kFlip = SDL_FLIP_NONE;

  static SDL_Renderer* Renderer() { return renderer; }
  static void SetRenderer(SDL_Renderer* r) { renderer = r; }

 private:
  static inline SDL_Renderer* renderer = nullptr;
};
