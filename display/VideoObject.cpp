/*
 * Plays a video file as a scene object: decoded pictures go into a streaming texture that Render
 * copies out. Settings and state such as paused, loop and holding live in named properties, which
 * Update reads afresh. Each Update first serves a running hold, then the pause, then the frame
 * clock; the end of the stream leads through ReachEnd, perhaps by way of a hold, to OnEndOfStream.
 * Without a texture, Update and Render do nothing.
 */
#include "display/VideoObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/Clock.h"
#include "display/RenderTarget.h"

namespace {
constexpr int kDefaultFrameRate = 30;
constexpr double kMaxHoldSeconds = 86400.0;
// Limited-range black in Y, U and V.
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;
}  // namespace

VideoObject::VideoObject(const std::string& name, int x, int y, int renderOrder, bool active,
                         const std::string& filePath, bool loop, bool paused, bool selfDestruct,
                         int lastFrameHoldTime)
    : GameObject(name, x, y, 0, 0, renderOrder, active),
      // Due at once; a fixed 0 would look like the future to a wrap-safe compare.
      nextFrameTick(Clock::Now()) {
  Set("lastFrameHoldTime", lastFrameHoldTime);
  Set("selfDestruct", selfDestruct);
  Set("paused", paused);
  Set("loop", loop);
  Set("filePath", filePath);
  Set("holding", false);
  Set<uint32_t>("holdExpireTime", 0);
  Set("nextFrameTime", 0);

  decoder = std::make_unique<VideoDecoder>(filePath);
  if (!decoder->IsOpen() || !CreateTexture()) return;
  Set("w", decoder->Width());
  Set("h", decoder->Height());
  int rate = decoder->FrameRate();
  Set("frameRate", rate >= 1 ? rate : kDefaultFrameRate);
  int64_t frames = std::clamp<int64_t>(decoder->FrameCount(), 0, std::numeric_limits<int>::max());
  float ms = static_cast<float>(frames) / static_cast<float>(Get<int>("frameRate")) * 1000.0f;
  // A float cannot hold the largest int exactly, so the cap is applied in double before the cast;
  // 300 frames at 30 per second give 10000 ms.
  Set("duration", static_cast<int>(std::min<double>(ms, std::numeric_limits<int>::max())));
  printf("Video created name=%s fr=%d paused=%d loop=%d active=%d w=%d h=%d\n", name.c_str(),
         Get<int>("frameRate"), paused, loop, active, Get<int>("w"), Get<int>("h"));
}

VideoObject::~VideoObject() {
  decoder.reset();
  if (texture) SDL_DestroyTexture(texture);
  printf("VIDEOOBJECT DESTRUCTOR\n");
}

bool VideoObject::CreateTexture() {
  texture = SDL_CreateTexture(RenderTarget::Renderer(),
                              SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                              decoder->Width(), decoder->Height());
  if (!texture) {
    fprintf(stderr, "Video %s stays blank: no %dx%d texture: %s\n",
            Get<std::string>("name").c_str(), decoder->Width(), decoder->Height(),
            SDL_GetError());
    return false;
  }
  // A new texture has undefined contents, which could show until the first frame arrives.
  FillBlack();
  return true;
}

void VideoObject::FillBlack() {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  // The locked IYUV buffer holds the Y plane, then the U and V planes at half size.
  size_t luma = static_cast<size_t>(pitch) * static_cast<size_t>(decoder->Height());
  // Halves round up: pitch 6 and height 5 give 30 luma bytes and 3 * 3 = 9 for each chroma plane,
  // so the second memset covers 18.
  size_t chroma = static_cast<size_t>((pitch + 1) / 2) *
                  static_cast<size_t>((decoder->Height() + 1) / 2);
  auto* bytes = static_cast<uint8_t*>(pixels);
  memset(bytes, kBlackLuma, luma);
  memset(bytes + luma, kBlackChroma, 2 * chroma);
  SDL_UnlockTexture(texture);
}

int VideoObject::FrameRate() const {
  // The property can be changed from outside; a rate of 0 would break the division in FrameDue.
  int rate = TryGet<int>("frameRate").value_or(0);
  return rate >= 1 ? rate : kDefaultFrameRate;
}

bool VideoObject::FrameDue(uint32_t now) {
  if (!Clock::Reached(now, nextFrameTick)) return false;
  // Counted from now, not from the tick that was missed, so a late pass does not set off a burst
  // of frames; at 30 per second the period is 33 ms.
  nextFrameTick = now + static_cast<uint32_t>(1000.0 / FrameRate());
  return true;
}

void VideoObject::Update(uint32_t ticks) {
  if (!texture) return;
  if (Holding(ticks)) return;
  uint32_t now = Clock::Now();
  // A video created paused still decodes until one picture is up, so it shows its first frame
  // instead of black.
  if (shownFirstFrame && Get<bool>("paused")) {
    // Resuming shows the next frame at once.
    nextFrameTick = now;
    return;
  }
  if (FrameDue(now)) ShowNextFrame(ticks);
}

bool VideoObject::Holding(uint32_t ticks) {
  if (!Get<bool>("holding")) return false;
  uint32_t expire = Get<uint32_t>("holdExpireTime");
  if (!Clock::Reached(ticks, expire)) return true;
  // Cleared before the end is handled, or every later Update would end the same hold again.
  // Returning true keeps this pass from decoding as well.
  Set("holding", false);
  printf("HVE1 %u %u\n", ticks, expire);
  OnEndOfStream();
  return true;
}

void VideoObject::ShowNextFrame(uint32_t ticks) {
  switch (decoder->NextFrame()) {
    case VideoDecoder::Result::kFrame: {
      const AVFrame& picture = decoder->Picture();
      SDL_UpdateYUVTexture(texture, nullptr, picture.data[0], picture.linesize[0],
                           picture.data[1], picture.linesize[1], picture.data[2],
                           picture.linesize[2]);
      shownFirstFrame = true;
      break;
    }
    case VideoDecoder::Result::kEnd:
      ReachEnd(ticks);
      break;
    case VideoDecoder::Result::kNoFrame:
      break;
  }
}

void VideoObject::ReachEnd(uint32_t ticks) {
  double seconds =
      std::clamp(TryGet<double>("lastFrameHoldTime").value_or(0.0), 0.0, kMaxHoldSeconds);
  // Whole seconds only: 2.7 gives 2000 ms and 0.9 gives no hold; the one-day cap, 86400000 ms,
  // fits in 32 bits.
  auto holdMs = static_cast<uint32_t>(static_cast<int>(seconds)) * 1000u;
  if (holdMs == 0) {
    OnEndOfStream();
    return;
  }
  Set("holding", true);
  Set<uint32_t>("holdExpireTime", ticks + holdMs);
}

void VideoObject::OnEndOfStream() {
  // Loop wins over selfDestruct; with neither set, the last picture stays on the texture.
  if (Get<bool>("loop")) {
    decoder->Rewind();
  } else if (Get<bool>("selfDestruct")) {
    Set("dispose", true);
    Set("active", false);
  }
}

void VideoObject::Render(SDL_Renderer* renderer) {
  if (!texture) return;
  int w = Get<int>("w");
  int h = Get<int>("h");
  auto target = DrawRect(Get<int>("x"), Get<int>("y"), w, h);
  if (!target) return;
  // Taken from the properties, so a w below the video's width copies only the left part of the
  // picture.
  SDL_Rect source{0, 0, w, h};
  SDL_RenderCopyEx(renderer, texture, &source, &*target, 0.0, nullptr, RenderTarget::kFlip);
}

void VideoObject::Play() { Set("paused", false); }

void VideoObject::Pause() { Set("paused", true); }
