/*
 * Steps through the tiles of a shared image and draws the current one, keeping its state in the
 * object's properties. An update first settles a running search for a stop frame, then scans the
 * animations, and steps the frame only if that scan returns true. Drawing sets a flag that the
 * next update reads, so the search ends only on a frame that was really shown. The texture comes
 * from the cache, where the sheet holds one reference from construction to destruction.
 */
#include "display/SpriteSheet.h"

#include <cmath>

#include "core/Clock.h"
#include "display/RenderTarget.h"
#include "display/SpriteTextureCache.h"

namespace {
// ticks + 1000/fps in single precision as the frame pace has it; 64-bit so the tick can wrap.
uint32_t FrameDue(uint32_t ticks, int fps) {
  // At tick 1000 and 30 fps the sum is 1033.33, so the next frame is due at 1033. The caller keeps
  // fps at 1 or more, which rules out dividing by zero.
  float sum = static_cast<float>(ticks) + static_cast<float>(1000.0 / fps);
  return static_cast<uint32_t>(static_cast<int64_t>(sum));
}
}  // namespace

SpriteSheet::SpriteSheet(const std::string& name, const std::string& filePath, int renderOrder)
    : GameObject(name, 0, 0, 0, 0, renderOrder, true) {
  Set("filePath", filePath);
  Set("r", 255);
  Set("g", 255);
  Set("b", 255);
  Set("a", 255);
  Set("fps", 30);
  // The creation tick rather than 0, so the first step is due at once at any uptime.
  Set<uint32_t>("nextFrameTime", Clock::Now());
  Set("currentFrame", 0);
  Set("playing", true);
  Set("loop", false);
  // heldPath is set only on success, so the destructor never gives back a reference that was not
  // taken.
  if (SpriteTextureCache::GetInstance()->Acquire(filePath))
    heldPath = filePath;
  else
    Set("active", false);
  Set("stops", nullptr);
}

// Once the delegated constructor has finished, the destructor runs even if a Set in this body
// throws, so the texture reference is still returned.
SpriteSheet::SpriteSheet(const std::string& name, const std::string& filePath, int renderOrder,
                         float x, float y, float tileWidth, float tileHeight, float sx, float sy,
                         float fps, int tilesPerRow, int frameCount)
    : SpriteSheet(name, filePath, renderOrder) {
  Set("x", static_cast<int>(x));
  Set("y", static_cast<int>(y));
  Set("sx", static_cast<int>(sx));
  Set("sy", static_cast<int>(sy));
  Set("tilesPerRow", tilesPerRow);
  Set("tileWidth", static_cast<int>(tileWidth));
  Set("tileHeight", static_cast<int>(tileHeight));
  Set("w", static_cast<int>(tileWidth));
  Set("h", static_cast<int>(tileHeight));
  Set("frameCount", frameCount);
  Set("fps", static_cast<int>(fps));
  Set("angle", 0.0);
  Set("stops", std::vector<int>{});
}

SpriteSheet::~SpriteSheet() {
  // Uses the path recorded at construction, because "filePath" is a property and may have been
  // rewritten since.
  if (heldPath) SpriteTextureCache::GetInstance()->Release(*heldPath);
}

void SpriteSheet::Play(bool loop) {
  Set("loop", loop);
  Set("playing", true);
  seekingStop = false;
}

// All or nothing: the short constructor writes none of these keys itself, and until each can be
// read the sheet neither steps nor draws.
std::optional<SpriteSheet::Geometry> SpriteSheet::ReadGeometry() const {
  auto x = TryGet<int>("x"), y = TryGet<int>("y"), sx = TryGet<int>("sx"),
       sy = TryGet<int>("sy"), tw = TryGet<int>("tileWidth"), th = TryGet<int>("tileHeight"),
       tpr = TryGet<int>("tilesPerRow"), count = TryGet<int>("frameCount");
  if (!x || !y || !sx || !sy || !tw || !th || !tpr || !count) return std::nullopt;
  return Geometry{*x, *y, *sx, *sy, *tw, *th, *tpr, *count};
}

// A "stops" that is null or not a list counts as empty.
const nlohmann::json* SpriteSheet::StopList() const {
  auto it = properties.find("stops");
  return it != properties.end() && it->is_array() && !it->empty() ? &*it : nullptr;
}

bool SpriteSheet::IsStop(int frame) const {
  const nlohmann::json* stops = StopList();
  if (!stops) return false;
  // Fractions are cut off, so a stop of 3.7 matches frame 3; entries that are not numbers are
  // passed over.
  for (const auto& stop : *stops)
    if (stop.is_number() && std::trunc(stop.get<double>()) == frame) return true;
  return false;
}

void SpriteSheet::Update(uint32_t ticks) {
  CheckStop();
  if (!ScanAnimations(ticks, false, [&] { OnAnimationDone(ticks); })) return;
  StepFrame(ticks);
}

void SpriteSheet::CheckStop() {
  // Clearing rendered below makes each drawn frame count once: the search then waits for the next
  // draw before it looks again.
  if (!seekingStop || !rendered || !StopList()) return;
  if (IsStop(Get<int>("currentFrame")))
    seekingStop = false;
  else
    rendered = false;
}

void SpriteSheet::OnAnimationDone(uint32_t ticks) {
  // With stops 0 and 4, ending on frame 2 starts the search, while ending on 4 leaves the sheet as
  // it is.
  if (!StopList() || IsStop(Get<int>("currentFrame"))) return;
  seekingStop = true;
  Set<uint32_t>("nextFrameTime", ticks + kSeekStepMs);
  // At 2 fps a frame lasts 1000 / 2 = 500 ms, the same pace as kSeekStepMs.
  Set("fps", 2);
}

void SpriteSheet::StepFrame(uint32_t ticks) {
  if (!Get<bool>("playing")) return;
  int fps = Get<int>("fps");
  if (fps < 1) return;
  auto geometry = ReadGeometry();
  if (!geometry || !Clock::Reached(ticks, Get<uint32_t>("nextFrameTime"))) return;
  Set<uint32_t>("nextFrameTime", seekingStop ? ticks + kSeekStepMs : FrameDue(ticks, fps));
  // 64-bit, so that frameCount - 1 cannot overflow. With 8 frames, frame 7 is the last: it wraps
  // to 0 when looping, otherwise currentFrame stays 7 and playing ends.
  int64_t frame = Get<int>("currentFrame");
  if (frame < static_cast<int64_t>(geometry->frameCount) - 1)
    Set("currentFrame", static_cast<int>(frame + 1));
  else if (Get<bool>("loop"))
    Set("currentFrame", 0);
  else
    Set("playing", false);
}

void SpriteSheet::Render(SDL_Renderer* renderer) {
  // A sheet that has stopped playing is not drawn at all, rather than held on its last frame.
  if (!Get<bool>("playing")) return;
  auto g = ReadGeometry();
  if (!g || g->tilesPerRow < 1 || g->tileWidth <= 0 || g->tileHeight <= 0) return;
  int frame = Get<int>("currentFrame");
  // Frame 7 with 3 tiles per row is row 2, column 1; with 32-pixel tiles and sx 4 the source
  // starts at x = 1 * 32 + 4 = 36.
  int64_t row = frame / g->tilesPerRow, column = frame % g->tilesPerRow;
  auto src = DrawRect(column * g->tileWidth + g->sx, row * g->tileHeight + g->sy, g->tileWidth,
                      g->tileHeight);
  auto dst = DrawRect(int64_t{g->x} + Get<int>("xOffset"), int64_t{g->y} + Get<int>("yOffset"),
                      g->tileWidth, g->tileHeight);
  if (!src || !dst) return;
  SDL_Texture* texture =
      SpriteTextureCache::GetInstance()->Find(Get<std::string>("filePath"));
  if (!texture) return;
  // The texture is shared: each sheet sets its own opacity just before its copy.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Keeps the low eight bits, so 256 draws as 0, not as 255.
  SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(Get<int>("a") & 0xFF));
  SDL_RenderCopyEx(renderer, texture, &*src, &*dst, Get<double>("angle"), nullptr,
                   RenderTarget::kFlip);
  rendered = true;
}
