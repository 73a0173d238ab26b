#include "display/RectangleObject.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {
// SDL's renderer takes rectangles through float and back to int, adding size to origin: beyond
// 2^24 floats round, and past int's range the conversion back is undefined (ARM saturates where
// x86 wraps, so a fill can land outside the target). Fills are cut to a span of +-2^23, far
// larger than any screen, inside which that arithmetic is exact.
constexpr int64_t kFillReach = int64_t{1} << 23;

// The part of [at, at + size) inside the exact span as {start, length}; length 0 when none.
std::pair<int, int> ExactSpan(int at, int size) {
  int64_t from = std::max<int64_t>(at, -kFillReach);
  int64_t to = std::min<int64_t>(int64_t{at} + size, kFillReach);
  if (to <= from) return {0, 0};
  return {static_cast<int>(from), static_cast<int>(to - from)};
}
}  // namespace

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
  auto [x, w] = ExactSpan(rect.x, rect.w);
  auto [y, h] = ExactSpan(rect.y, rect.h);
  if (w == 0 || h == 0) return;
  const SDL_Rect exact{x, y, w, h};
  SDL_RenderFillRect(renderer, &exact);
}
