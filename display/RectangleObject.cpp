#include "display/RectangleObject.h"

RectangleObject::RectangleObject(const std::string& name, int x, int y, int w, int h,
                                 int renderOrder, bool active, SDL_Color colour, int border,
                                 SDL_Color borderColour)
    : GameObject(name, x, y, w, h, renderOrder, active) {
  Set<int>("r", colour.r);
  Set<int>("g", colour.g);
  Set<int>("b", colour.b);
  Set<int>("a", colour.a);
  Set("border", border);
  Set<int>("borderR", borderColour.r);
  Set<int>("borderG", borderColour.g);
  Set<int>("borderB", borderColour.b);
  Set<int>("borderA", borderColour.a);
}

const RectangleObject::ColourKeys RectangleObject::kFill{"r", "g", "b", "a"};
const RectangleObject::ColourKeys RectangleObject::kBorder{"borderR", "borderG", "borderB",
                                                           "borderA"};

void RectangleObject::Render(SDL_Renderer* renderer) {
  if (!Get<bool>("active")) return;
  Draw(renderer);
  GameObject::Render(renderer);
}

void RectangleObject::Draw(SDL_Renderer* renderer) const {
  auto rect = DrawRect(int64_t{Get<int>("x")} + Get<int>("xOffset"),
                       int64_t{Get<int>("y")} + Get<int>("yOffset"), Get<int>("w"), Get<int>("h"));
  if (!rect || rect->w <= 0 || rect->h <= 0) return;
  int64_t border = Get<int>("border");
  if (border > 0) {
    Fill(renderer, *rect, kBorder);
    // A border of half the size or more leaves no inside.
    if (border >= rect->w - border || border >= rect->h - border) return;
    rect = DrawRect(rect->x + border, rect->y + border, rect->w - 2 * border,
                    rect->h - 2 * border);
    if (!rect) return;
  }
  Fill(renderer, *rect, kFill);
}

void RectangleObject::Fill(SDL_Renderer* renderer, const SDL_Rect& rect,
                           const ColourKeys& keys) const {
  SDL_SetRenderDrawColor(renderer, Get<uint8_t>(keys.r), Get<uint8_t>(keys.g),
                         Get<uint8_t>(keys.b), Get<uint8_t>(keys.a));
  SDL_RenderFillRect(renderer, &rect);
}
