/*
 * Turns a JSON description into a display object. Create reads the fields shared by the kinds,
 * looks objectType up in kKinds and hands description and fields to the matching maker, which
 * reads its own keys and constructs the object. A missing or mistyped key surfaces as a JSON type
 * error from the field readers, before the constructor runs. An unknown kind and an unregistered
 * font give null instead.
 */
#include <cstdio>

#include "display/FontRegistry.h"
#include "display/GameObject.h"
#include "display/ImageObject.h"
#include "display/JsonFields.h"
#include "display/RectangleObject.h"
#include "display/SpriteSheet.h"
#include "display/TextObject.h"
#include "display/VideoObject.h"

namespace {
using nlohmann::json;
using namespace JsonFields;

// What every description carries; "renderOrder" and "active" have their defaults here.
struct Common {
  std::string name;
  int renderOrder;
  bool active;
};

std::shared_ptr<GameObject> MakeImage(const json& d, const Common& c) {
  // Reading keys into locals fixes which bad key is reported first; the evaluation order of
  // constructor arguments is unspecified. Width and height are not read, as ImageObject takes them
  // from the picture.
  int x = Int(d, "x"), y = Int(d, "y");
  std::string path = String(d, "filePath");
  return std::make_shared<ImageObject>(c.name, x, y, c.renderOrder, c.active, path);
}

std::shared_ptr<GameObject> MakeRectangle(const json& d, const Common& c) {
  // Without a borderColor the border colour is fully transparent; w, h, color and border have no
  // fallback.
  SDL_Color borderColour = Colour(d, "borderColor", SDL_Color{0, 0, 0, 0});
  int x = Int(d, "x"), y = Int(d, "y"), w = Int(d, "w"), h = Int(d, "h");
  SDL_Color colour = Colour(d, "color");
  int border = Int(d, "border");
  return std::make_shared<RectangleObject>(c.name, x, y, w, h, c.renderOrder, c.active, colour,
                                           border, borderColour);
}

// A sprite needs its "renderOrder" and takes no "active".
std::shared_ptr<GameObject> MakeSprite(const json& d, const Common& c) {
  std::string path = String(d, "filePath");
  // c.renderOrder cannot serve here: it is already 0 when the key is absent, whereas this read
  // throws.
  int renderOrder = Int(d, "renderOrder");
  float x = Float(d, "x"), y = Float(d, "y"), tileWidth = Float(d, "tileWidth"),
        tileHeight = Float(d, "tileHeight"), startX = Float(d, "startX"),
        startY = Float(d, "startY");
  int tilesPerRow = Int(d, "tilesPerRow"), frameCount = Int(d, "frameCount");
  float fps = Float(d, "fps");
  return std::make_shared<SpriteSheet>(c.name, path, renderOrder, x, y, tileWidth, tileHeight,
                                       startX, startY, fps, tilesPerRow, frameCount);
}

std::shared_ptr<GameObject> MakeText(const json& d, const Common& c) {
  // Looked up first, so an unregistered font gives null before the other text keys are checked.
  std::shared_ptr<Font> font = FontRegistry::GetInstance()->Find(String(d, "font"));
  if (!font) return nullptr;
  SDL_Color background = Colour(d, "background", SDL_Color{0, 0, 0, 0});
  SDL_Color colour = Colour(d, "color", SDL_Color{255, 255, 255, 255});
  printf("%s\n", d.dump().c_str());
  int x = Int(d, "x"), y = Int(d, "y");
  std::string text = String(d, "text");
  int alignment = Int(d, "alignment"), maxWidth = Int(d, "maxWidth"),
      lineHeight = Int(d, "lineHeight");
  return TextObject::Make(c.name, x, y, c.renderOrder, c.active, text, font, colour, background,
                          alignment, maxWidth, lineHeight);
}

std::shared_ptr<GameObject> MakeMovie(const json& d, const Common& c) {
  // These flags may be absent; selfDestruct is the one of the three that then counts as true.
  bool loop = Bool(d, "loop", false), paused = Bool(d, "paused", false),
       selfDestruct = Bool(d, "selfDestruct", true);
  int holdTime = Int(d, "lastFrameHoldTime", 0);
  int x = Int(d, "x"), y = Int(d, "y");
  std::string path = String(d, "filePath");
  return std::make_shared<VideoObject>(c.name, x, y, c.renderOrder, c.active, path, loop, paused,
                                       selfDestruct, holdTime);
}

// A new kind needs a maker with this signature and a row here; names are matched exactly,
// including case.
const struct {
  const char* objectType;
  std::shared_ptr<GameObject> (*make)(const json&, const Common&);
} kKinds[] = {
    {"image", MakeImage}, {"rectangle", MakeRectangle}, {"sprite", MakeSprite},
    {"text", MakeText},   {"movie", MakeMovie},
};
}  // namespace

std::shared_ptr<GameObject> GameObject::Create(const json& description) {
  Common common{String(description, "name"), 0, true};
  std::string objectType = String(description, "objectType");
  // Read before the kind is looked up, so a mistyped renderOrder or active throws even for an
  // unknown kind.
  common.renderOrder = Int(description, "renderOrder", 0);
  common.active = Bool(description, "active", true);
  for (const auto& kind : kKinds)
    if (objectType == kind.objectType) return kind.make(description, common);
  return nullptr;
}
