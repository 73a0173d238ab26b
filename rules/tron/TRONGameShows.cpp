// TRONGame: sliding alerts, lamp shows and motor shows.
#include <cstdio>
#include <iterator>

#include "core/DisplayConfig.h"
#include "display/GameObject.h"
#include "rules/tron/TRONGame.h"
#include "rules/tron/TRONNames.h"

namespace {

// Counted from the start of the slide-in, so with a slide of 1 s the alert rests in place for
// about 2500 ms.
constexpr int kAlertShowMs = 3500;
constexpr int kSlideSeconds = 1;

struct AlertSideRow {
  const char* expireAction;
  const char* expireLog;
  int shownX;
  int hiddenX;
  void (TRONGame::*expire)();
};

// Indexed by TRONGame::Side.
const AlertSideRow kAlertSides[] = {
    {TronAction::kExpireLeftAlert, "Expire left alert", TRONGame::kLeftShownX,
     TRONGame::kLeftHiddenX, &TRONGame::ExpireLeftAlert},
    {TronAction::kExpireRightAlert, "Expire right alert", TRONGame::kRightShownX,
     TRONGame::kRightHiddenX, &TRONGame::ExpireRightAlert},
};
static_assert(std::size(kAlertSides) == TRONGame::kSideCount);

constexpr uint8_t kCenterLamp = 11;
// Longer than one centre chase, which takes 12 delays of 60 ms, or 720 ms, so a chase has finished
// before the next one starts.
constexpr int kModeChaseMs = 1100;
constexpr int kChaseStepMs = 60;
constexpr int kOscillateMs = 2800;

struct TeaseStepRow {
  uint8_t position;
  int nextDelay;
};

// The last row ends the tease.
const TeaseStepRow kTeaseSteps[] = {{50, 1400}, {10, 2800}, {30, 0}};
// The last index, not the count: three rows give 2.
constexpr uint8_t kTeaseLastStep = sizeof(kTeaseSteps) / sizeof(kTeaseSteps[0]) - 1;

}  // namespace

// The image's current x decides the side it slides in on. Nothing happens if the image is gone,
// its x cannot be read or that side already shows an alert; a dropped alert is not queued.
void TRONGame::ShowAlert(const std::weak_ptr<GameObject>& alert) {
  auto image = alert.lock();
  if (!image) return;
  auto x = image->TryGet<int>("x");
  if (!x) return;
  Side side = *x > kSideThresholdX ? kRight : kLeft;
  if (alertShowing[side]) return;
  // Remembered so that ExpireAlert() and RetractAlerts() know which image to slide out.
  sideAlert[side] = alert;
  SlideAlert(alert, kAlertSides[side].shownX);
  ScheduleAction(kAlertSides[side].expireAction, kAlertShowMs,
                 BindAction(kAlertSides[side].expire));
  alertShowing[side] = true;
}

void TRONGame::ExpireLeftAlert() { ExpireAlert(kLeft); }

void TRONGame::ExpireRightAlert() { ExpireAlert(kRight); }

void TRONGame::ExpireAlert(Side side) {
  puts(kAlertSides[side].expireLog);
  // RetractAlerts() may have moved the image out already; alertShowing is then false and there is
  // nothing to slide.
  if (alertShowing[side]) SlideAlert(sideAlert[side], kAlertSides[side].hiddenX);
  alertShowing[side] = false;
}

// Pending expiries stay: they print their line later and move nothing.
void TRONGame::RetractAlerts() {
  for (Side side : {kLeft, kRight}) {
    if (alertShowing[side]) SlideAlert(sideAlert[side], kAlertSides[side].hiddenX);
    alertShowing[side] = false;
  }
}

// An image gone from the scene, or one whose "x" a client made unreadable, is left alone.
void TRONGame::SlideAlert(const std::weak_ptr<GameObject>& alert, int x) {
  auto image = alert.lock();
  if (!image) return;
  // Starts from the current x, so a retraction during the slide-in moves on from where the image
  // is.
  if (auto from = image->TryGet<int>("x"))
    image->Animate("x", *from, x, LerpFunc::EaseOutQuad, kSlideSeconds);
}

// Lamps have their own priority: Disc, then LightCycle, then Quorra. Any other running mode gets
// the plain gameplay lamps. Patterns are turned on before a chase because the chase itself sets
// colours alone.
void TRONGame::RestoreGameLamps() {
  if (IsModeActive(TronMode::kDiscMultiball)) {
    HalfPatterns();
    AllLampsColor({255, 0, 0}, 0);
  } else if (IsModeActive(TronMode::kLightCycleMultiball)) {
    AllLampsOn();
    LightCycleLamps();
  } else if (IsModeActive(TronMode::kQuorraMultiball)) {
    AllLampsOn();
    QuorraMultiballLamps();
  } else {
    GameplayLamps();
  }
}

bool TRONGame::GameplayLampsOff() { return DisplayConfig::GetInstance()->disable_gameplay_lamps; }

void TRONGame::GameplayLamps() {
  bool disabled = GameplayLampsOff();
  for (uint8_t lamp = 0; lamp < kLampCount; lamp++) {
    if (disabled) {
      SetLampPattern(lamp, 0, true, 0);
      SetLampColor(lamp, 0, 0, 0, 10, 0);
    } else {
      Rgb c = lamp % 2 == 0 ? Rgb{0, 0, 200} : Rgb{200, 200, 200};
      SetLampColor(lamp, c.r, c.g, c.b, 10, 0);
      SetLampPattern(lamp, kPatternAllOn, true, 0);
    }
  }
}

// A chase whose mode has ended stops here, so none runs on into attract mode.
void TRONGame::LightCycleLamps() {
  if (!IsModeActive(TronMode::kLightCycleMultiball)) return;
  StartCenterChase(255, 128, 0, 0, 0, 255);
  // Repeats every 1100 ms until the check above fails or the action is cancelled by name.
  ScheduleAction(TronAction::kLightCycleLamps, kModeChaseMs,
                 BindAction(&TRONGame::LightCycleLamps));
}

void TRONGame::QuorraMultiballLamps() {
  if (!IsModeActive(TronMode::kQuorraMultiball)) return;
  StartCenterChase(0, 200, 200, 0, 200, 200);
  ScheduleAction(TronAction::kQuorraLamps, kModeChaseMs,
                 BindAction(&TRONGame::QuorraMultiballLamps));
}

void TRONGame::StartColorChase(uint8_t r, uint8_t g, uint8_t b) {
  // Blackens the lamps and turns their patterns on first, because FlashLamp() changes just the
  // colour of one lamp.
  AllLampsColor({0, 0, 0}, 0);
  AllLampsOn();
  // Kept in members because the later steps run from scheduled callbacks. Both chases share
  // chaseStep and chaseColorA.
  chaseColorA = {r, g, b};
  chaseStep = 0;
  ColorChaseStep();
}

void TRONGame::ColorChaseStep() {
  FlashLamp(static_cast<uint8_t>(chaseStep), chaseColorA, 30);
  // The last lamp, kLampCount - 1, has been flashed, so no further step is scheduled.
  if (chaseStep >= kLampCount - 1) return;
  chaseStep++;
  ScheduleAction(TronAction::kChaseStep, kChaseStepMs, BindAction(&TRONGame::ColorChaseStep));
}

void TRONGame::StartCenterChase(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t br, uint8_t bg,
                                uint8_t bb) {
  chaseStep = 0;
  chaseColorA = {ar, ag, ab};
  chaseColorB = {br, bg, bb};
  CenterChaseStep();
}

// Colour A spreads from lamp 11 up to 23, colour B from 11 down to 0.
void TRONGame::CenterChaseStep() {
  int32_t s = chaseStep;
  FlashLamp(static_cast<uint8_t>(kCenterLamp + s), chaseColorA, 20);
  // At step 12 the index would be -1, which the cast would turn into 255. The downward side
  // therefore ends with lamp 0 at step 11.
  if (kCenterLamp - s >= 0) FlashLamp(static_cast<uint8_t>(kCenterLamp - s), chaseColorB, 20);
  // Step 12 has lit lamp 23 and is the last one.
  if (s > kCenterLamp) return;
  chaseStep++;
  ScheduleAction(TronAction::kChaseStep, kChaseStepMs, BindAction(&TRONGame::CenterChaseStep));
}

// Lights one lamp at once and lets it fade out.
void TRONGame::FlashLamp(uint8_t lamp, Rgb colour, uint8_t fadeOut) {
  SetLampColor(lamp, colour.r, colour.g, colour.b, 0, 0);
  SetLampColor(lamp, 0, 0, 0, fadeOut, 0);
}

void TRONGame::AllLampsOn() { SetAllLampPatterns(kPatternAllOn); }

void TRONGame::AllLampsColor(Rgb colour, uint8_t fade) {
  SetAllLampColors(colour.r, colour.g, colour.b, fade);
}

// Splits the lamps after kCenterLamp: 0 to 11 get the low pattern, 12 and up the high one.
void TRONGame::HalfPatterns() {
  for (uint8_t lamp = 0; lamp < kLampCount; lamp++)
    SetLampPattern(lamp, lamp <= kCenterLamp ? kPatternLowHalf : kPatternHighHalf, true, 0);
}

void TRONGame::ScheduleRestore(int delay) {
  ScheduleAction(TronAction::kRestoreGameLamps, delay, BindAction(&TRONGame::RestoreGameLamps));
}

void TRONGame::OscillateMotor() {
  // A position other than 50 leads to 50, so the swing runs 50, 10, 50 with 2800 ms between moves.
  motorPosition = motorPosition == 50 ? 10 : 50;
  SetMotor(motorPosition);
  printf("[MOTOR] Moving motor to %d\n", motorPosition);
  ScheduleAction(TronAction::kMotorOscillate, kOscillateMs, BindAction(&TRONGame::OscillateMotor));
}

void TRONGame::TeaseMotor() {
  teaseStep = 0;
  TeaseMotorStep();
}

// Moves to 50 at once, to 10 after 1400 ms and to 30 after a further 2800 ms, which is 4200 ms
// from the start.
void TRONGame::TeaseMotorStep() {
  // The clamp keeps the index inside the table even if teaseStep is past the last row.
  const TeaseStepRow& step = kTeaseSteps[std::min(teaseStep, kTeaseLastStep)];
  SetMotor(step.position);
  if (teaseStep >= kTeaseLastStep) return;
  teaseStep++;
  ScheduleAction(TronAction::kMotorTease, step.nextDelay, BindAction(&TRONGame::TeaseMotorStep));
}
