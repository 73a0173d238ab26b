#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

class GameObject;

// One object of a rule set's scene table: an image, a filled rectangle or a sprite sheet.
// Rows are written one a line; the fields a kind does not use stay zero.
struct SceneRow {
  enum Kind : uint8_t { kImage, kRectangle, kSprite };

  const char* name;
  Kind kind;
  // Below the asset root; none for a rectangle.
  const char* file;
  int x, y;
  int renderOrder;
  // A sprite sheet is made active and playing once; false switches it off after that.
  bool active;
  // Rectangle: its size. Sprite sheet: the tile size.
  int w = 0, h = 0;
  // Rectangle only; drawn without a border.
  SDL_Color colour = {0, 0, 0, 0};
  // Sprite sheet only.
  int tilesPerRow = 0;
  int frames = 0;
  float fps = 0;

  // The object as the row describes it, not yet on any layer.
  std::shared_ptr<GameObject> Make() const;
};
