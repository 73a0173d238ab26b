/*
 * Builds the scene from the row table and runs the idle attract videos. Init has to come first: it
 * sets the layer, holds the loading image, then adds the other objects and registers the sound
 * callbacks. The scene array keeps weak handles, so they are locked and checked on use. Each
 * Update asks whether an idle video is due, and starting one moves the reference tick ahead.
 */
#include "rules/wpc/cftbl/CFTBLGame.h"

#include <array>
#include <cstdio>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/Layer.h"
#include "rules/wpc/IdleAttract.h"
#include "rules/wpc/LoadingScreen.h"
#include "rules/wpc/cftbl/CFTBLSoundTable.h"

namespace {

// Where the reference moves past an idle attract video's start.
constexpr uint32_t kAttractHold = 180000;

// Objects that Init puts on the layer together, in this order, after the loading passes.
constexpr CFTBLSceneObject kSceneFirst = kBubblesLeft;

}  // namespace

CFTBLGame::CFTBLGame() = default;

void CFTBLGame::Init() {
  printf("CFTBLGame::Init\n");
  const uint32_t startTick = Clock::Now();
  layer = BootScene();
  AddToScene(layer.lock(), Make(kLoading));
  LoadingScreen::Hold(startTick);
  if (DisplayConfig::GetInstance()->show_grid) AddToScene(layer.lock(), Make(kScreenGrid));
  // These strong pointers keep the objects alive until they are added; the weak handles that Make
  // stores would otherwise expire at once.
  std::array<std::shared_ptr<GameObject>, kCFTBLSceneObjectCount> made;
  for (size_t i = kSceneFirst; i < kCFTBLSceneObjectCount; ++i)
    made[i] = Make(static_cast<CFTBLSceneObject>(i));
  for (size_t i = kSceneFirst; i < kCFTBLSceneObjectCount; ++i) AddToScene(layer.lock(), made[i]);
  AddSoundCallbacks(kCFTBLSounds);
  SetActive(kLoading, false);
  printf("CFTBL Init done\n");
  currentKissLetter = scene[kKissK];
}

std::shared_ptr<GameObject> CFTBLGame::Make(CFTBLSceneObject which) {
  std::shared_ptr<GameObject> object = kCFTBLScene[which].Make();
  scene[which] = object;
  return object;
}

void CFTBLGame::SetActive(CFTBLSceneObject which, bool active) {
  if (auto object = SceneObject(which)) object->Set("active", active);
}

void CFTBLGame::OnSoundCommand(const uint8_t* bytes, int count) {
  soundNames.LogCommand(bytes, count);
  BaseGame::OnSoundCommand(bytes, count);
}

std::string CFTBLGame::FindSoundName(uint8_t sound, uint8_t bank) const {
  return soundNames.Find(sound, bank);
}

void CFTBLGame::Update(uint32_t ticks) {
  BaseGame::Update(ticks);
  if (IdleAttractDue(ticks)) PlayIdleAttract(ticks);
}

// After an attract video the reference lies in the future.
bool CFTBLGame::IdleAttractDue(uint32_t ticks) const {
  return IdleAttract::Due(*this, ticks, lastAttractTick) && attractSuppressed == 0;
}

void CFTBLGame::PlayIdleAttract(uint32_t ticks) {
  const std::string path = RandomVideo(IdleAttract::kVideos);
  printf("%s\n", path.c_str());
  printf("NOW = %u LAV = %u LST = %u\n", ticks, lastAttractTick, lastSoundTick);
  // Here LAV and LST are ages in milliseconds, while the line before printed the raw ticks.
  printf("Next attract video. LAV = %u LST = %u IVP = %u MSS = %zu\n", ticks - lastAttractTick,
         ticks - lastSoundTick, videoPlaying ? 1u : 0u, modeStack.Size());
  PlayVideo(path);
  // A video started at tick 200000 puts the reference at 380000; IdleAttract wants 120000 past
  // that, so the next can start at 500000 at the earliest, five minutes later.
  lastAttractTick = ticks + kAttractHold;
}

// Passes itself as the next step, so a single call keeps the count running.
void CFTBLGame::NextAttract() { attractCounter.Step(*this, BindAction(&CFTBLGame::NextAttract)); }

void CFTBLGame::PlayAttractVideo() {
  printf("Playing attract video\n");
  PlayVideo(RandomVideo(IdleAttract::kVideos));
}

void CFTBLGame::ClearModes() {
  modeStack.Clear();
  StopVideo();
}

void CFTBLGame::GameStarting() { printf("CFTBL Game starting!\n"); }
