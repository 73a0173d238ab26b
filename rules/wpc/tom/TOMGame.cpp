/*
 * Drives videos, light effects, a turning portal and two curtains from sound commands and delayed
 * actions. Init registers a callback for each row of kTOMSounds; the callback runs OnSoundRow,
 * which does the row's light and video and then its special step. Between games the delayed
 * actions form a loop: AttractStart schedules AttractEnd, which schedules the next AttractStart.
 * GameStarting breaks that loop and GameOver starts it again. The images are held by weak
 * pointers, so a step whose image is gone skips it.
 */
#include "rules/wpc/tom/TOMGame.h"

#include <cstdio>

#include "core/Utilities.h"
#include "display/ImageObject.h"
#include "rules/wpc/tom/TOMSoundTable.h"

namespace {

constexpr const char* kPortalImage = "portal.png";
constexpr const char* kCurtainImage = "mm_curtainhalf.png";
constexpr unsigned kPortalNameLength = 32;

// Animation lengths in whole seconds.
constexpr int kPortalTurnSeconds = 18;
constexpr int kPortalFadeSeconds = 2;
constexpr int kCurtainCloseSeconds = 5;
constexpr int kCurtainFadeSeconds = 3;

constexpr uint8_t kOpaque = 255;
constexpr uint8_t kTransparent = 0;
// One degree short of the full circle, as 360 would show the same picture as the 0 the turn starts
// from.
constexpr int kFullTurnDegrees = 359;
constexpr uint32_t kExpansionSteps = 5;

// Process-wide, as the cycle carries on from whichever game runs it.
uint32_t expansionStep = 0;

}  // namespace

void TOMGame::Init() {
  RegisterSounds();
  // The result is not needed: without a port the controller drops its frames, and videos and scene
  // carry on.
  lights.Open(lightPortPath);
  BuildScene();
  ScheduleAction("attract_start", kFirstAttractDelay, BindAction(&TOMGame::AttractStart));
}

void TOMGame::RegisterSounds() {
  // The callback keeps a reference to the row, not a copy. That holds because kTOMSounds is a
  // static array that lives as long as the program.
  for (const TOMSoundRow& row : kTOMSounds)
    AddSoundCallback(row.sound, row.bank, [this, &row](uint8_t, uint8_t) { OnSoundRow(row); });
}

void TOMGame::BuildScene() {
  auto portalImage = std::make_shared<ImageObject>(RandomString(kPortalNameLength), kPortalX,
                                                   kPortalY, kPortalRenderOrder, true,
                                                   AssetPath(kPortalImage));
  // Hidden until the first AttractStart, 30 seconds after Init, switches it on.
  portalImage->Set("active", false);
  portal = portalImage;
  AddToBootScene(portalImage);
  auto left = std::make_shared<ImageObject>("leftCurtain", kLeftCurtainOpenX, 0,
                                            kCurtainRenderOrder, true, AssetPath(kCurtainImage));
  auto right = std::make_shared<ImageObject>("rightCurtain", kRightCurtainOpenX, 0,
                                             kCurtainRenderOrder, true, AssetPath(kCurtainImage));
  leftCurtain = left;
  rightCurtain = right;
  AddToBootScene(left);
  AddToBootScene(right);
}

void TOMGame::OnSoundRow(const TOMSoundRow& row) {
  // The flag rises before the row's light and video and falls only after them. RowLight reads it
  // just for kUnlessMultiball rows.
  if (row.special == TOMSoundRow::kMultiballStarts) multiballActive = true;
  if (row.log) printf("%s\n", row.log);
  if (row.order == TOMSoundRow::kVideoFirst) {
    RowVideo(row);
    RowLight(row);
  } else {
    RowLight(row);
    RowVideo(row);
  }
  switch (row.special) {
    case TOMSoundRow::kMultiballEnds:
      multiballActive = false;
      break;
    case TOMSoundRow::kBallEnds:
      // Comes after RowVideo, so a video named in a kBallEnds row would be stopped right after its
      // start; the table names none there.
      StopVideo();
      multiballActive = false;
      break;
    case TOMSoundRow::kGameOver:
      GameOver();
      break;
    case TOMSoundRow::kGameStarting:
      GameStarting();
      break;
    // Nothing is left to do for these: the multiball flag was raised at the top, and
    // kUnlessMultiball was settled in RowLight.
    case TOMSoundRow::kPlain:
    case TOMSoundRow::kMultiballStarts:
    case TOMSoundRow::kUnlessMultiball:
      break;
  }
}

void TOMGame::RowLight(const TOMSoundRow& row) {
  if (!row.light.present) return;
  if (row.special == TOMSoundRow::kUnlessMultiball && multiballActive) return;
  const TOMLight& light = row.light;
  lights.Send(light.command, light.r, light.g, light.b, light.duration);
}

void TOMGame::RowVideo(const TOMSoundRow& row) {
  if (row.video) PlayVideo(AssetPath(row.video));
}

void TOMGame::GameOver() {
  LightsOff();
  ScheduleAction("attract_start", kAttractAfterGameOverDelay, BindAction(&TOMGame::AttractStart));
  LightEffect3(170, 0, 0, 9);
  ScheduleAction("outro_end", kOutroEndDelay, BindAction(&TOMGame::OutroEnd));
  CloseCurtain(leftCurtain, kLeftCurtainOpenX, kLeftCurtainClosedX);
  CloseCurtain(rightCurtain, kRightCurtainOpenX, kRightCurtainClosedX);
}

void TOMGame::GameStarting() {
  // A pending "attract_lights" still runs, and the portal's animations go on.
  CancelAction("attract_start");
  CancelAction("attract_end");
  CancelAction("outro_end");
  if (auto image = portal.lock()) image->Set<uint8_t>("a", kTransparent);
  StopVideo();
  // The off frame goes out even while the controller counts as busy, but it leaves the busy time
  // running. An effect 1, 2 or 4 sent soon afterwards can therefore still be dropped.
  LightsOff();
}

// One round takes 45 seconds: the portal appears at 0, the lights follow at 5, AttractEnd runs at
// 15 and the next start comes 30 seconds later. The turn lasts 18 seconds, longer than the 15 plus
// the 2 of the fade, so the portal is still moving while it vanishes.
void TOMGame::AttractStart() {
  if (auto image = portal.lock()) {
    image->Animate("angle", 0, kFullTurnDegrees, LerpFunc::Linear, kPortalTurnSeconds);
    image->Animate("a", kTransparent, kOpaque, LerpFunc::EaseOutQuad, kPortalFadeSeconds);
    image->Set("active", true);
  }
  ScheduleAction("attract_end", kAttractEndDelay, BindAction(&TOMGame::AttractEnd));
  ScheduleAction("attract_lights", kAttractLightsDelay, BindAction(&TOMGame::AttractLights));
}

void TOMGame::AttractLights() { LightEffect3(170, 0, 170, 10); }

void TOMGame::AttractEnd() {
  LightEffect1(170, 0, 170, 2);
  FadeOut(portal, kPortalFadeSeconds);
  ScheduleAction("attract_start", kNextAttractDelay, BindAction(&TOMGame::AttractStart));
}

void TOMGame::OutroEnd() {
  LightEffect1(170, 0, 0, 2);
  FadeCurtains();
}

void TOMGame::FadeCurtains() {
  FadeOut(leftCurtain, kCurtainFadeSeconds);
  FadeOut(rightCurtain, kCurtainFadeSeconds);
}

void TOMGame::ExpansionTest() {
  printf("Sending expansion byte...\n");
  switch (expansionStep) {
    case 0:
      LightsOff();
      break;
    case 1:
      LightEffect1(255, 0, 0, 2);
      break;
    case 2:
      LightEffect2(255, 0, 0, 2);
      break;
    case 3:
      LightEffect3(0, 255, 255, 2);
      break;
    case 4:
      LightEffect4(0, 255, 0, 2);
      break;
  }
  // The steps run 0, 1, 2, 3, 4 and back to 0, since (4 + 1) % 5 is 0. An effect of 2 units counts
  // for 2200 ms, which is over before the next step at 3500 ms.
  expansionStep = (expansionStep + 1) % kExpansionSteps;
  ScheduleAction("expansion_test", kExpansionTestDelay, BindAction(&TOMGame::ExpansionTest));
}

void TOMGame::LightsOff() { lights.Off(); }

void TOMGame::LightEffect1(uint8_t r, uint8_t g, uint8_t b, uint8_t duration) {
  lights.Send(LightController::kEffect1, r, g, b, duration);
}

void TOMGame::LightEffect2(uint8_t r, uint8_t g, uint8_t b, uint8_t duration) {
  lights.Send(LightController::kEffect2, r, g, b, duration);
}

void TOMGame::LightEffect3(uint8_t r, uint8_t g, uint8_t b, uint8_t duration) {
  lights.Send(LightController::kEffect3, r, g, b, duration);
}

void TOMGame::LightEffect4(uint8_t r, uint8_t g, uint8_t b, uint8_t duration) {
  lights.Send(LightController::kEffect4, r, g, b, duration);
}

void TOMGame::CloseCurtain(const std::weak_ptr<ImageObject>& curtain, int from, int to) {
  auto image = curtain.lock();
  if (!image) return;
  // An earlier FadeCurtains leaves the curtain at alpha 0; without this it would slide in unseen.
  // The fade does not move it either, so the animation starts from the open position again.
  image->Set<uint8_t>("a", kOpaque);
  image->Animate("x", from, to, LerpFunc::EaseOutQuad, kCurtainCloseSeconds);
}

// Starts from full opacity whatever the alpha is at the time. Only the alpha changes: the image
// stays in the scene, active and at its place, until a later step shows it again.
void TOMGame::FadeOut(const std::weak_ptr<ImageObject>& image, int seconds) {
  if (auto object = image.lock())
    object->Animate("a", kOpaque, kTransparent, LerpFunc::EaseOutQuad, seconds);
}
