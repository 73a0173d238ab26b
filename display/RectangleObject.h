#pragma once

#include <SDL.h>

#include <string>

#include "display/GameObject.h"

// A filled rectangle with an optional border; its colours live in its properties.
class RectangleObject : public GameObject {
 public:
  RectangleObject(const std::string& name, int x, int y, int w, int h, int renderOrder,
                  bool active, SDL_Color colour, int border, SDL_Color borderColour);

  void Render(SDL_Renderer* renderer) override;

 private:
  struct ColourKeys {
    const char *r, *g, *b, *a;
  };
  static const ColourKeys kFill, kBorder;

  void Draw(SDL_Renderer* renderer) const;
  void Fill(SDL_Renderer* renderer, const SDL_Rect& rect, const ColourKeys& keys) const;
};
