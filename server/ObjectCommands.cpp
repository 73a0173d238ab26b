/*
 * Turns creation and playback commands into display objects. Except in CreateObject, which passes
 * the whole description on, the creators read their members first and then build a shared object
 * for AddToLayer, so a bad member throws before there is an object to undo. The other commands
 * work on the object the dispatcher has already found, after As has checked its kind.
 */
#include "server/ObjectCommands.h"

#include "display/ImageObject.h"
#include "display/RectangleObject.h"
#include "display/SpriteSheet.h"
#include "display/VideoObject.h"
#include "server/RemoteCommand.h"

namespace ObjectCommands {

// The description's file, if it names one, must be an asset.
void CreateObject(RemoteCommand& c) {
  // The command's JSON is const, so the resolved path goes into a copy, where it replaces the
  // client's own.
  nlohmann::json description = c.json;
  if (c.Has("filePath")) description["filePath"] = c.FilePath("filePath");
  auto created = GameObject::Create(description);
  // A null result adds nothing to the layer and ends the command without an error.
  if (!created) return;
  printf("Created game object\n");
  c.AddToLayer(std::move(created));
}

void CreateImageObject(RemoteCommand& c) {
  std::string name = c.String("name");
  // Reading into locals fixes the order of the checks. C++ leaves the order of function arguments
  // unspecified, so otherwise the bad member reported first could vary.
  int x = c.Int("x"), y = c.Int("y"), order = c.Int("renderOrder");
  bool active = c.Bool("active");
  std::string path = c.FilePath("filePath");
  c.AddToLayer(std::make_shared<ImageObject>(name, x, y, order, active, path));
}

void CreateRectangle(RemoteCommand& c) {
  std::string name = c.String("name");
  int x = c.Int("x"), y = c.Int("y"), w = c.Int("w"), h = c.Int("h");
  int order = c.Int("renderOrder");
  bool active = c.Bool("active");
  SDL_Color colour = c.Colour("color");
  int border = c.Int("border");
  SDL_Color borderColour = c.Colour("borderColor");
  c.AddToLayer(std::make_shared<RectangleObject>(name, x, y, w, h, order, active, colour, border,
                                                 borderColour));
}

// The fill is drawn from "r", "g", "b", "a".
void SetRectangleColor(RemoteCommand& c) {
  // Read before the kind check, so a bad colour throws whatever the object is, and before any
  // channel has been changed.
  SDL_Color colour = c.Colour("color");
  auto* rectangle = c.As<RectangleObject>("rectangle");
  if (!rectangle) return;
  rectangle->Set<int>("r", colour.r);
  rectangle->Set<int>("g", colour.g);
  rectangle->Set<int>("b", colour.b);
  rectangle->Set<int>("a", colour.a);
}

void CreateVideoObject(RemoteCommand& c) {
  std::string name = c.String("name");
  // A name already in use ends the command quietly, before the file is resolved; the other
  // creators leave that case to AddToLayer, which throws.
  if (c.layer->FindObject(name)) return;
  int x = c.Int("x"), y = c.Int("y"), order = c.Int("renderOrder");
  bool active = c.Bool("active");
  std::string path = c.FilePath("filePath");
  bool loop = c.Bool("loop"), paused = c.Bool("paused"), selfDestruct = c.Bool("selfDestruct");
  c.AddToLayer(std::make_shared<VideoObject>(name, x, y, order, active, path, loop, paused,
                                             selfDestruct, 0));
}

void PlayVideo(RemoteCommand& c) {
  // As logs a mismatch itself, so null needs no further handling.
  if (auto* video = c.As<VideoObject>("video")) video->Play();
}

void CreateSpriteSheet(RemoteCommand& c) {
  std::string name = c.String("name");
  std::string path = c.FilePath("filePath");
  int order = c.Int("renderOrder");
  c.AddToLayer(std::make_shared<SpriteSheet>(name, path, order));
}

void PlaySpriteFromSheet(RemoteCommand& c) {
  // Read first, so a missing "loop" throws even when the object is not a sprite sheet.
  bool loop = c.Bool("loop");
  if (auto* sprite = c.As<SpriteSheet>("sprite sheet")) sprite->Play(loop);
}
}  // namespace ObjectCommands
