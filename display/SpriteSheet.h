#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "display/GameObject.h"

// A frame animation out of one image of equal tiles in rows, stepped at its own frame rate.
// With stop frames, a finished animation that leaves it between stops slows it to one frame
// every 500 ms until a stop frame has been drawn.
class SpriteSheet : public GameObject {
 public:
  // Geometry keys come from later property writes.
  SpriteSheet(const std::string& name, const std::string& filePath, int renderOrder);
  SpriteSheet(const std::string& name, const std::string& filePath, int renderOrder, float x,
              float y, float tileWidth, float tileHeight, float sx, float sy, float fps,
              int tilesPerRow, int frameCount);
  ~SpriteSheet() override;

  // Starts stepping again from the current frame.
  void Play(bool loop);

  void Update(uint32_t ticks) override;
  void Render(SDL_Renderer* renderer) override;

 private:
  static constexpr uint32_t kSeekStepMs = 500;

  struct Geometry {
    int x, y, sx, sy, tileWidth, tileHeight, tilesPerRow, frameCount;
  };
  // Null until every geometry key holds an int.
  std::optional<Geometry> ReadGeometry() const;
  // The stop frames when "stops" is a non-empty list, else null.
  const nlohmann::json* StopList() const;
  bool IsStop(int frame) const;
  void CheckStop();
  void OnAnimationDone(uint32_t ticks);
  void StepFrame(uint32_t ticks);

  bool rendered = false;
  bool seekingStop = false;
  // The path under which the cache reference was taken, if one is held.
  std::optional<std::string> heldPath;
};
