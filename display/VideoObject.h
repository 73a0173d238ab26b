#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "display/GameObject.h"
#include "display/VideoDecoder.h"

// A video file decoded in the scene into a streaming texture, paced by its frame rate; at the
// end it holds its last frame for a while, then loops, disposes of itself or rests.
class VideoObject : public GameObject {
 public:
  // Throws "Could not load video file" when the file cannot be opened, and the reason when
  // its decoder cannot be set up. Without a usable video stream the object is inert.
  VideoObject(const std::string& name, int x, int y, int renderOrder, bool active,
              const std::string& filePath, bool loop, bool paused, bool selfDestruct,
              int lastFrameHoldTime);
  ~VideoObject() override;

  void Update(uint32_t ticks) override;
  void Render(SDL_Renderer* renderer) override;
  // Animation commands have no effect on a video.
  void Invoke(const nlohmann::json&) override {}

  void OnEndOfStream();
  void Play();
  void Pause();

  // Whether a frame is due at now; when it is, the next one is set a frame period later.
  bool FrameDue(uint32_t now);

 private:
  bool CreateTexture();
  void FillBlack();
  // True while the last frame is held; ends the hold when it expires.
  bool Holding(uint32_t ticks);
  void ShowNextFrame(uint32_t ticks);
  void ReachEnd(uint32_t ticks);
  int FrameRate() const;

  uint32_t nextFrameTick;
  bool shownFirstFrame = false;
  std::unique_ptr<VideoDecoder> decoder;
  SDL_Texture* texture = nullptr;
};
