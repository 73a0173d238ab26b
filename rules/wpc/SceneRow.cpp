/*
 * Turns one table row into a display object, choosing the type by kind and resolving file names
 * under the asset root.
 */
#include "rules/wpc/SceneRow.h"

#include "display/ImageObject.h"
#include "display/RectangleObject.h"
#include "display/SpriteSheet.h"
#include "game/BaseGame.h"

std::shared_ptr<GameObject> SceneRow::Make() const {
  switch (kind) {
    case kImage:
      return std::make_shared<ImageObject>(name, x, y, renderOrder, active,
                                           BaseGame::AssetPath(file));
    case kRectangle:
      return std::make_shared<RectangleObject>(name, x, y, w, h, renderOrder, active, colour, 0,
                                               SDL_Color{0, 0, 0, 0});
    case kSprite: {
      auto sheet = std::make_shared<SpriteSheet>(name, BaseGame::AssetPath(file), renderOrder,
                                                 static_cast<float>(x), static_cast<float>(y),
                                                 static_cast<float>(w), static_cast<float>(h), 0.0f,
                                                 0.0f, fps, tilesPerRow, frames);
      // The constructor call above takes no active flag, so an inactive row is switched off once
      // the sheet exists.
      if (!active) sheet->Set<bool>("active", false);
      return sheet;
    }
  }
  // Reached only when kind holds a value outside the three enumerators.
  return nullptr;
}
