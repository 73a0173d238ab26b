// TZGame: battle power, the awards and the event videos and banners.
#include <cstdio>

#include "display/ImageObject.h"
#include "rules/wpc/tz/TZGame.h"
#include "rules/wpc/tz/TZNames.h"

namespace {

constexpr int kShowPowerMs = 4000;
constexpr int kBattlePowerMs = 15000;
constexpr uint8_t kExplosionSound = 13, kExplosionBank = 122;
constexpr const char* kExplosionClip = "Modes/BattlePower/explosion.mp4";

constexpr uint8_t kFiveMillionSound = 164;
// Five million is awarded only this soon after sound 168 of bank 0.
constexpr uint8_t kFiveMillionCue = 168;
constexpr uint32_t kFiveMillionWindow = 1000;
constexpr int kFiveMillionShowMs = 2500;

constexpr int kSkillPanelsIn = 0;
constexpr int kSkillAwardsStartY = -390;
constexpr float kSkillAwardsDelay = 3.0f;
constexpr int kSkillEndMs = 3000;

constexpr int kPopPauseMs = 1000;
constexpr int kPopStartY = 390, kPopEndY = -256;

constexpr const char* kRampVideos = "Events/Ramp";
constexpr const char* kGumballVideos = "Events/Gumball";
constexpr const char* kCameraVideos = "Events/Camera";

constexpr int kGumballShownY = 10, kGumballHiddenY = -220;
constexpr int kGumballShowMs = 8000;
constexpr int kGumballOffMs = 2000;

constexpr int kHitchhikerPauseMs = 5000;
constexpr int kHitchhikerShowMs = 5000;
constexpr int kGuyStartX = 1280, kGuyEndX = 1073;
constexpr int kTextStartY = -182, kTextEndY = 37;
constexpr int kTextSeconds = 2;

const TZObjectList kBattlePowerScene =
    TZObjects(TZObject::SpiralGray, TZObject::BattlePowerBg, TZObject::BattlePower);
const TZObjectList kSuperSkillScene = TZObjects(TZObject::SuperSkill1, TZObject::SuperSkill2,
                                                TZObject::SuperSkill3, TZObject::SuperSkillAwards);
const TZObjectList kHitchhikerScene =
    TZObjects(TZObject::HitchhikerBg, TZObject::HitchhikerGuy, TZObject::HitchhikerText);

}  // namespace

// The flash ends at alpha 0 and stays on; the next one starts again from 255.
void TZGame::Flash() {
  SetActive(TZObject::BattlePowerFlash, true);
  Animate(TZObject::BattlePowerFlash, "a", 255, 0, LerpFunc::EaseOutQuad, 1);
}

// The battle power scene for 4 s, without taking over the sound keys.
void TZGame::ShowBattlePower(uint8_t, uint8_t) {
  ScheduleAction(TZAction::kPowerEnd, kShowPowerMs, BindAction(&TZGame::EndBattlePower));
  SetActive(kBattlePowerScene, true);
  ReanimateBattlePowerSpiral();
}

void TZGame::StartBattlePower(uint8_t, uint8_t) {
  CancelAction(TZAction::kPowerEnd);
  ScheduleAction(TZAction::kPowerEnd, kBattlePowerMs, BindAction(&TZGame::EndBattlePower));
  SetActive(kBattlePowerScene, true);
  ReanimateBattlePowerSpiral();
  AddSoundCallbacks(kTZBattlePowerKeys);
}

void TZGame::ReanimateBattlePowerSpiral() {
  KeepTurning(TZObject::SpiralGray, TZAction::kReanimateBattlePowerSpiral,
              &TZGame::ReanimateBattlePowerSpiral);
}

void TZGame::BattlePowerFlash(uint8_t, uint8_t) {
  puts("Battle power flash");
  Flash();
}

// As the handler of (13, 122) it removes its own registration while it runs.
void TZGame::FinishBattlePower(uint8_t sound, uint8_t bank) {
  CancelAction(TZAction::kPowerEnd);
  EndBattlePower();
  if (sound == kExplosionSound && bank == kExplosionBank) PlayVideo(AssetPath(kExplosionClip));
}

// Safe when battle power does not run: (164, 0) ends up with five million in any case.
void TZGame::EndBattlePower() {
  CancelAction(TZAction::kReanimateBattlePowerSpiral);
  SetActive(kBattlePowerScene, false);
  for (const SoundRow<TZGame>& key : kTZBattlePowerKeys) RemoveSoundCallback(key.sound, key.bank);
  AddSoundCallback(kFiveMillionSound, 0, BindSound(&TZGame::ShowFiveMillion));
}

void TZGame::ShowFiveMillion(uint8_t, uint8_t) {
  if (TimeSinceSound(kFiveMillionCue, 0) > kFiveMillionWindow || !modeStack.Empty()) return;
  DeactivateObjectAfter(kFiveMillionShowMs, kTZScene[Index(TZObject::FiveMillion)].name);
  SetActive(TZObject::FiveMillion, true);
  Flash();
}

// The panels drop in 1 s apart and the awards image behind them after 3 s.
void TZGame::StartSuperSkill(uint8_t, uint8_t) {
  SetActive(kSuperSkillScene, true);
  SetInt(TZObject::SuperSkillAwards, "y", kSkillAwardsStartY);
  Animate(TZObject::SuperSkillAwards, "y", kSkillAwardsStartY, kSkillPanelsIn, LerpFunc::Linear, 1,
          kSkillAwardsDelay);
  for (const TZSkillPanelRow& panel : kTZSkillPanels)
    Animate(panel.panel, "y", panel.outY, kSkillPanelsIn, LerpFunc::EaseOutBounce, 1,
            panel.delay);
  rampVideosBlocked = false;
}

// The pick sends its panel back out the way it came; the bank is not looked at.
void TZGame::SuperSkillPick(uint8_t sound, uint8_t) {
  if (sound == kTZSkillEndSound) {
    EndSuperSkill();
    return;
  }
  for (const TZSkillPanelRow& panel : kTZSkillPanels) {
    if (panel.pickSound != sound) continue;
    Animate(panel.panel, "y", kSkillPanelsIn, panel.outY, LerpFunc::EaseOutBounce, 1);
    ScheduleAction(TZAction::kSuperSkillEnd, kSkillEndMs, BindAction(&TZGame::EndSuperSkill));
    return;
  }
}

void TZGame::EndSuperSkill() { SetActive(kSuperSkillScene, false); }

// The awards are used in turn; each rises and fades within a second and stays on.
void TZGame::ShowPopAward(uint8_t, uint8_t) {
  PauseAttractStars(kPopPauseMs);
  if (!modeStack.Empty()) return;
  const uint8_t i = popIndex;
  if (auto award = PopAward(i)) {
    award->Set("active", true);
    award->Animate("a", 255, 0, LerpFunc::Linear, 1);
    award->Animate("y", kPopStartY, kPopEndY, LerpFunc::Linear, 1);
  }
  popIndex = static_cast<uint8_t>((i + 1) & 3);
}

void TZGame::PlayRampVideo(uint8_t, uint8_t) {
  if (!modeStack.Empty() || rampVideosBlocked) return;
  PlayVideo(RandomVideo(kRampVideos));
}

void TZGame::BlockRampVideo(uint8_t, uint8_t) { rampVideosBlocked = true; }

void TZGame::ShowShootGumball(uint8_t, uint8_t) {
  Animate(TZObject::ShootGumball, "y", kGumballHiddenY, kGumballShownY, LerpFunc::EaseOutBounce,
          1);
  SetActive(TZObject::ShootGumball, true);
  ScheduleAction(TZAction::kGumballHide, kGumballShowMs, BindAction(&TZGame::HideShootGumball));
}

void TZGame::HideShootGumball() {
  Animate(TZObject::ShootGumball, "y", kGumballShownY, kGumballHiddenY, LerpFunc::Linear, 1);
  DeactivateObjectAfter(kGumballOffMs, kTZScene[Index(TZObject::ShootGumball)].name);
}

void TZGame::PlayGumballVideo(uint8_t, uint8_t) { PlayVideo(RandomVideo(kGumballVideos)); }

void TZGame::ShowHitchhiker(uint8_t, uint8_t) {
  PauseAttractStars(kHitchhikerPauseMs);
  Animate(TZObject::HitchhikerGuy, "x", kGuyStartX, kGuyEndX, LerpFunc::EaseOutQuad, 1);
  Animate(TZObject::HitchhikerText, "y", kTextStartY, kTextEndY, LerpFunc::EaseOutBounce,
          kTextSeconds);
  SetActive(kHitchhikerScene, true);
  ScheduleAction(TZAction::kHitchhikerEnd, kHitchhikerShowMs, BindAction(&TZGame::HideHitchhiker));
}

void TZGame::HideHitchhiker() { SetActive(kHitchhikerScene, false); }

void TZGame::PlayCameraVideo(uint8_t, uint8_t) { PlayVideo(RandomVideo(kCameraVideos)); }
