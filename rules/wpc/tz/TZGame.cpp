// TZGame: the scene, the sound-name log, the attract stars and the idle attract video.
#include "rules/wpc/tz/TZGame.h"

#include <cstdio>
#include <string>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/Utilities.h"
#include "display/ImageObject.h"
#include "display/Layer.h"
#include "display/SpriteSheet.h"
#include "rules/wpc/IdleAttract.h"
#include "rules/wpc/LoadingScreen.h"
#include "rules/wpc/tz/TZNames.h"

namespace {

// The band the scene is drawn in: the default player window.
constexpr int kBandWidth = 1280;

constexpr int kCoinMaxX = 1190;
constexpr int kCoinMinFps = 15, kCoinMaxFps = 40;
constexpr int kCoinMinAngle = 20, kCoinMaxAngle = 160;

constexpr int kStarMaxX = 1260, kStarMaxY = 370;
constexpr int kStarMinAlpha = 64, kStarMaxAlpha = 255;
constexpr int kStarMinDriftSeconds = 100, kStarMaxDriftSeconds = 200;
// A star whose "x" is below this has left the band and comes back in on the right.
constexpr int kStarGoneX = -31;
// Lies beyond kStarGoneX on purpose: a star sent back in on the right drifts from 1280 to -34, so
// it passes -31 before its animation ends and DriftStars can pick it up again. An end at -31 or
// higher would leave it parked at the edge.
constexpr int kStarRespawnEndX = -34;
constexpr int kStarMaxTwinkleSeconds = 10;

constexpr int kCometStartX = -160, kCometEndX = 1281, kCometEndY = 280;
// One attract twinkle in this many flies the comet.
constexpr int kCometChances = 6;
// In milliseconds, so twinkles come 2 to 8 s apart.
constexpr int kMinTwinkleDelay = 2000, kMaxTwinkleDelay = 8000;

// A scale from 0 to 1 in hundredths.
float RandomScale() { return static_cast<float>(RandomInt(0, 100) / 100.0); }

// Prefix plus zero-based index. MakeMember names the objects this way and PauseAttractStars
// rebuilds the same names to find them, so both have to go through here.
std::string MemberName(TZFamily family, size_t index) {
  return kTZFamilies[static_cast<size_t>(family)].prefix + std::to_string(index);
}

}  // namespace

TZGame::TZGame() = default;

// The order matters. The loading object goes on the layer before the rest is built, the sound
// callbacks are registered once the objects they act on exist, and only then is the loading object
// switched off and the twinkle timer started.
void TZGame::Init() {
  const uint32_t startTick = Clock::Now();
  layer = BootScene();
  // The single objects wait here for their turn on the layer.
  std::array<std::shared_ptr<GameObject>, kTZObjectCount> made;
  MakeSingles(TZObject::Loading, TZObject::Loading, made);
  AddToScene(layer.lock(), made[Index(TZObject::Loading)]);
  LoadingScreen::Hold(startTick);
  MakeSingles(TZObject::Spiral, TZObject::SuperSlotReels2, made);
  MakeImageRow(TZFamily::PopAwards, popAwards.data(), popAwards.size());
  // Nothing ever shows the ramp stars.
  MakeImageRow(TZFamily::RampStars, rampStars.data(), rampStars.size());
  popIndex = 0;
  MakeCoins();
  MakeSingles(TZObject::SuperSkill1, TZObject::AttractBg, made);
  AddToScene(layer.lock(), made[Index(TZObject::AttractBg)]);
  MakeAttractStars();
  // These sprites need not be on the layer yet: the local array still owns them, so the weak
  // handles resolve.
  for (const TZRunnerRow& runner : kTZRunners) SetActive(runner.sprite, false);
  for (TZObject late : kTZLateAdds) AddToScene(layer.lock(), made[Index(late)]);
  AddSoundCallbacks(kTZSounds);
  SetActive(TZObject::Loading, false);
  AttractTwinkle();
  // Flies the comet once at startup, whatever the chance in AttractTwinkle decided.
  FlyComet();
  // Both start as false, the idle state, so the first Update reacts only if a video or a mode is
  // already running by then.
  lastVideoState = false;
  lastModeState = false;
  videoLayer = kFirstVideoLayer;
}

void TZGame::MakeSingles(TZObject first, TZObject last,
                         std::array<std::shared_ptr<GameObject>, kTZObjectCount>& made) {
  // Both ends are included, and the enum value doubles as the row number in kTZScene, so the enum
  // and the table must keep the same order.
  for (size_t i = Index(first); i <= Index(last); ++i) {
    made[i] = kTZScene[i].Make();
    // Only a weak handle is kept. Until AddToScene passes the object to the layer, the caller's
    // array has to keep it alive.
    objects[i] = made[i];
  }
}

std::shared_ptr<GameObject> TZGame::MakeMember(TZFamily family, size_t index, int x, int y,
                                               float fps) const {
  const std::string name = MemberName(family, index);
  // A copy, so the changes below leave the shared family row as it was.
  SceneRow row = kTZFamilies[static_cast<size_t>(family)].member;
  // The row gets only the characters of the local string, which therefore has to live until Make
  // has run.
  row.name = name.c_str();
  row.x = x;
  row.y = y;
  // The default of 0 keeps the frame rate of the family row.
  if (fps > 0) row.fps = fps;
  return row.Make();
}

// The members stand in a line, stepX apart, each added to the layer as it is made.
void TZGame::MakeImageRow(TZFamily which, std::weak_ptr<ImageObject>* members, size_t count) {
  const TZFamilyRow& family = kTZFamilies[static_cast<size_t>(which)];
  for (size_t i = 0; i < count; ++i) {
    const int x = family.member.x + family.stepX * static_cast<int>(i);
    auto member = MakeMember(which, i, x, family.member.y);
    // The handle stays empty if the family row makes something other than an ImageObject; the
    // object still goes on the layer.
    members[i] = std::dynamic_pointer_cast<ImageObject>(member);
    AddToScene(layer.lock(), member);
  }
}

// Each coin gets its x, frame rate and angle once, here. It stays inactive until DropCoins, which
// changes only its height, frame and active state, so a coin falls in the same column each time.
void TZGame::MakeCoins() {
  const TZFamilyRow& family = kTZFamilies[static_cast<size_t>(TZFamily::Coins)];
  for (size_t i = 0; i < coins.size(); ++i) {
    const int x = RandomInt(0, kCoinMaxX);
    const float fps = static_cast<float>(RandomInt(kCoinMinFps, kCoinMaxFps));
    auto coin = MakeMember(TZFamily::Coins, i, x, family.member.y, fps);
    coins[i] = std::dynamic_pointer_cast<SpriteSheet>(coin);
    AddToScene(layer.lock(), coin);
    coin->Set("loop", true);
    coin->Set("angle", RandomInt(kCoinMinAngle, kCoinMaxAngle));
    coin->Set("active", false);
  }
}

void TZGame::MakeAttractStars() {
  for (size_t i = 0; i < attractStars.size(); ++i) {
    const int x = RandomInt(0, kStarMaxX), y = RandomInt(0, kStarMaxY);
    auto star = MakeMember(TZFamily::AttractStars, i, x, y);
    attractStars[i] = std::dynamic_pointer_cast<ImageObject>(star);
    const float scale = RandomScale();
    star->Set("scaleX", scale);
    star->Set("scaleY", scale);
    star->Set("a", RandomInt(kStarMinAlpha, kStarMaxAlpha));
    // The drift covers 1280 pixels whatever the start, at 6.4 to 12.8 pixels a second. A star
    // starting at 600 heads for -680 and is taken back by DriftStars once it is below -31.
    star->Animate("x", x, x - kBandWidth, LerpFunc::Linear,
                  RandomInt(kStarMinDriftSeconds, kStarMaxDriftSeconds));
    AddToScene(layer.lock(), star);
  }
}

void TZGame::OnSoundCommand(const uint8_t* bytes, int count) {
  // Logged first, so the entry comes ahead of anything printed while the base class handles the
  // command.
  soundNames.LogCommand(bytes, count);
  BaseGame::OnSoundCommand(bytes, count);
}

const char* TZGame::FindSoundName(uint8_t sound, uint8_t bank) const {
  return soundNames.Find(sound, bank);
}

void TZGame::Update(uint32_t ticks) {
  // The video is followed before the modes. If a video stops in the same pass that a mode appears,
  // FollowVideo shows the stars and FollowModes then hides them; the other way round they would
  // stay visible over the new mode.
  FollowVideo();
  FollowModes();
  if (!videoPlaying && modeStack.Empty()) {
    DriftStars();
    TwinkleOneStar();
  }
  BaseGame::Update(ticks);
  PlayIdleAttract(ticks);
}

// The stars hide while a main video plays and come back scattered when it stops.
void TZGame::FollowVideo() {
  // Acts only on a change. Without this the stars would be scattered anew on every pass.
  if (videoPlaying == lastVideoState) return;
  lastVideoState = videoPlaying;
  if (videoPlaying) {
    HideAttractStars();
    return;
  }
  ShowAttractStars();
  ScatterStars();
}

// They hide while a mode runs; an emptied stack brings them back unless a video plays.
void TZGame::FollowModes() {
  const bool modes = !modeStack.Empty();
  if (modes == lastModeState) return;
  lastModeState = modes;
  if (modes) {
    HideAttractStars();
    return;
  }
  // The mode change is already recorded, so it is FollowVideo that brings the stars back when the
  // video stops.
  if (videoPlaying) return;
  ShowAttractStars();
  ScatterStars();
}

// A star with a broken "x" (a remote write) is passed over.
void TZGame::DriftStars() {
  for (const auto& handle : attractStars) {
    auto star = handle.lock();
    if (!star) continue;
    auto x = star->TryGet<int>("x");
    // At -31 a star is left alone; at -32 it goes back to the right edge with a new height, scale
    // and alpha.
    if (!x || *x >= kStarGoneX) continue;
    star->Set("x", kBandWidth);
    star->Set("y", RandomInt(0, kStarMaxY));
    const float scale = RandomScale();
    star->Set("scaleX", scale);
    star->Set("scaleY", scale);
    star->Set("a", RandomInt(kStarMinAlpha, kStarMaxAlpha));
    star->Animate("x", kBandWidth, kStarRespawnEndX, LerpFunc::Linear,
                  RandomInt(kStarMinDriftSeconds, kStarMaxDriftSeconds));
  }
}

// One star a pass starts a fade, so many fade at once.
void TZGame::TwinkleOneStar() {
  // The upper limit is the last index, because AttractStar uses at(), which throws beyond it.
  auto star = AttractStar(static_cast<size_t>(RandomInt(0, static_cast<int>(kTZAttractStarCount) - 1)));
  // AnimateTo is given only a target, so a star whose alpha cannot be read as an int is left out.
  if (!star || !star->TryGet<int>("a")) return;
  star->AnimateTo("a", RandomInt(0, kStarMaxAlpha), LerpFunc::EaseOutBounce,
                  RandomInt(1, kStarMaxTwinkleSeconds));
}

void TZGame::PlayIdleAttract(uint32_t ticks) {
  if (!IdleAttract::Due(*this, ticks, lastAttractTick)) return;
  // Returning here stores no new tick, so the next pass asks Due again.
  if (!modeStack.Empty() || DisplayConfig::GetInstance()->vantol) return;
  PlayVideo(RandomVideo(IdleAttract::kVideos), false, BindVideo(&TZGame::AttractVideoEnded),
            false);
  lastAttractTick = ticks;
}

// The scales stay as they are.
void TZGame::ScatterStars() {
  for (const auto& handle : attractStars) {
    auto star = handle.lock();
    if (!star) continue;
    const int x = RandomInt(0, kStarMaxX), y = RandomInt(0, kStarMaxY);
    // Has to come before the new values are set, or the old drift and any running fade would go on
    // writing "x" and "a" over them.
    star->StopAnimations();
    star->Set("x", x);
    star->Set("y", y);
    star->Set("a", RandomInt(kStarMinAlpha, kStarMaxAlpha));
    star->Animate("x", x, x - kBandWidth, LerpFunc::Linear,
                  RandomInt(kStarMinDriftSeconds, kStarMaxDriftSeconds));
    // Scattering also switches the stars on, which is why AttractVideoEnded needs no separate call
    // to show them.
    star->Set("active", true);
  }
}

void TZGame::ShowAttractStars() { SetStarsActive(true); }

void TZGame::HideAttractStars() { SetStarsActive(false); }

void TZGame::SetStarsActive(bool active) {
  for (const auto& handle : attractStars)
    if (auto star = handle.lock()) star->Set("active", active);
}

// By name, as a remote client may have put other objects under these names.
void TZGame::PauseAttractStars(int ms) {
  for (size_t i = 0; i < kTZAttractStarCount; ++i)
    PauseObjectFor(ms, MemberName(TZFamily::AttractStars, i));
}

void TZGame::AttractVideoEnded() {
  ScatterStars();
  printf("[%u] TZGame::AttractVideoEnded\n", Clock::Now());
  // Replaces the tick stored at the start of the video, so the idle wait counts from its end.
  lastAttractTick = Clock::Now();
}

// Re-arms itself on every call, which keeps the chain begun in Init going. With a chance of one in
// six and about 5 s between calls, the comet flies roughly every 30 s.
void TZGame::AttractTwinkle() {
  if (RandomInt(0, kCometChances - 1) == 1) FlyComet();
  ScheduleAction(TZAction::kAttractTwinkle, RandomInt(kMinTwinkleDelay, kMaxTwinkleDelay),
                 BindAction(&TZGame::AttractTwinkle));
}

void TZGame::FlyComet() {
  Animate(TZObject::Comet, "x", kCometStartX, kCometEndX, LerpFunc::Linear, 1);
  Animate(TZObject::Comet, "y", 0, kCometEndY, LerpFunc::Linear, 1);
}

void TZGame::NextAttract() { attractCounter.Step(*this, BindAction(&TZGame::NextAttract)); }

bool TZGame::IsModeActive(const std::string& mode) const { return modeStack.IsActive(mode); }

std::shared_ptr<GameObject> TZGame::Object(TZObject object) const {
  return objects[Index(object)].lock();
}

// An index outside the array throws from at(), while a coin that has gone gives null. The three
// accessors below work the same way.
std::shared_ptr<SpriteSheet> TZGame::Coin(size_t index) const { return coins.at(index).lock(); }

std::shared_ptr<ImageObject> TZGame::PopAward(size_t index) const {
  return popAwards.at(index).lock();
}

std::shared_ptr<ImageObject> TZGame::RampStar(size_t index) const {
  return rampStars.at(index).lock();
}

std::shared_ptr<ImageObject> TZGame::AttractStar(size_t index) const {
  return attractStars.at(index).lock();
}

// Null both when the object has gone and when it is not a sprite sheet, so callers have to test
// the result.
std::shared_ptr<SpriteSheet> TZGame::Sprite(TZObject object) const {
  return std::dynamic_pointer_cast<SpriteSheet>(Object(object));
}

void TZGame::SetActive(TZObject object, bool active) {
  if (auto o = Object(object)) o->Set("active", active);
}

void TZGame::SetActive(const TZObjectList& list, bool active) {
  for (TZObject object : list) SetActive(object, active);
}

void TZGame::SetInt(TZObject object, const char* key, int value) {
  if (auto o = Object(object)) o->Set(key, value);
}

void TZGame::Animate(TZObject object, const char* key, int from, int to, LerpFunc ease,
                     int seconds, float delay) {
  // AddAnimation takes the delay before the easing; this helper takes it last so that it can
  // default to 0.
  if (auto o = Object(object)) o->AddAnimation(key, from, to, delay, ease, seconds);
}
