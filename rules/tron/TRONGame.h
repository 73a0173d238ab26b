#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/BaseSAMGame.h"
#include "game/ModeList.h"

class GameObject;
class ImageObject;
class TextObject;

// The rule set of the TRON machine: frame watches on its display answered with mode videos,
// event clips, sliding alerts, lamp shows and motor moves.
class TRONGame : public BaseSAMGame {
 public:
  // Phase of play; only the skill-shot, extra-ball and end-of-line handlers read it.
  enum State : int32_t {
    StateBoot = 0,
    StatePlaying = 1,
    StateSkillshot = 3,
    StateExtraBall = 4,
    StateEndOfLineMultiball = 7,
    StateLightCycleMultiball = 10,
  };

  // The ten alert images, in creation order.
  enum class Alert {
    BallAdded,
    CluHit,
    ExtraBallLit,
    GemShotMade,
    QuorraHit,
    RecognizerHit,
    Zen,
    SuperPops,
    ZuseSpotted,
    TargetSpotted,
    Count,
  };
  static constexpr size_t kAlertCount = static_cast<size_t>(Alert::Count);

  // The two sides an alert slides in from.
  enum Side { kLeft, kRight, kSideCount };

  struct Rgb {
    uint8_t r, g, b;
  };

  TRONGame();

  void Init() override;
  void GrabFrame() override;
  void Update(uint32_t ticks) override;
  TestKeyTable TestKeys() const override;
  // Echoes what the auxiliary device sends.
  bool ReadsAux() const override { return true; }

  void StartBootTests();
  void HideVersion();

  bool IsModeActive(const std::string& mode) const;
  void RemoveMode(const std::string& mode);

  // Alerts.
  void ShowAlert(const std::weak_ptr<GameObject>& alert);
  void ExpireLeftAlert();
  void ExpireRightAlert();
  void RetractAlerts();

  // Lamp shows.
  void RestoreGameLamps();
  void LightCycleLamps();
  void QuorraMultiballLamps();
  void StartColorChase(uint8_t r, uint8_t g, uint8_t b);
  void ColorChaseStep();
  void StartCenterChase(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t br, uint8_t bg, uint8_t bb);
  void CenterChaseStep();

  // Motor shows.
  void OscillateMotor();
  void TeaseMotor();
  void TeaseMotorStep();

  // Modes.
  void PlayModeVideo();
  void DiscMultiballStart(uint32_t checksum);
  void DiscMultiballEnd(uint32_t checksum);
  void QuorraMultiballStart(uint32_t checksum);
  void QuorraMultiballEnd(uint32_t checksum);
  void CluStart(uint32_t checksum);
  void CluEnd(uint32_t checksum);
  void LightCycleMultiballStart(uint32_t checksum);
  void LightCycleMultiballEnd(uint32_t checksum);
  void SeaOfSimulationStart(uint32_t checksum);
  void SeaOfSimulationComplete(uint32_t checksum);
  void PortalMultiballStart(uint32_t checksum);
  void PortalMultiballEnd(uint32_t checksum);
  void FlynnsArcadeLit(uint32_t checksum);
  void FlynnsArcadeEnd(uint32_t checksum);
  void EndOfLineMultiballStart(uint32_t checksum);
  void EndOfBall(uint32_t checksum);
  void GameOver(uint32_t checksum);

  // Jackpots.
  void Jackpot(uint32_t checksum);
  void SuperJackpot(uint32_t checksum);
  void DoubleSuperJackpot(uint32_t checksum);
  void EndOfLineMultiballJackpot(uint32_t checksum);
  void EndOfLineMultiballSuperJackpot(uint32_t checksum);
  void QuorraMultiballJackpot(uint32_t checksum);
  void QuorraMultiballSuperJackpot(uint32_t checksum);
  void LightCycleJackpot(uint32_t checksum);
  void LightCycleSuperJackpot(uint32_t checksum);
  void LightCycleDoubleSuperJackpot(uint32_t checksum);
  void PortalMultiballJackpot(uint32_t checksum);
  void PortalMultiballSuperJackpot(uint32_t checksum);
  void DiscMultiballJackpot(uint32_t checksum);

  // Shots.
  void QuorraShot(uint32_t checksum);
  void CluShot(uint32_t checksum);
  void GemShot(uint32_t checksum);
  void RecognizerShot(uint32_t checksum);
  void TronTargetHit(uint32_t checksum);
  void SuperPops(uint32_t checksum);
  void ZuseLetterSpot(uint32_t checksum);
  void ExtraBallLit(uint32_t checksum);
  void Zen(uint32_t checksum);
  void BallAdded(uint32_t checksum);
  void Skillshot(uint32_t checksum);
  void ExtraBall(uint32_t checksum);
  void LightCycleMultiballReady(uint32_t checksum);
  void DummyFrameHandler(uint32_t checksum);

  // Screens.
  void DiscBattleReady(uint32_t checksum);
  void TitleScreen(uint32_t checksum);
  void GrandChamp(uint32_t checksum);
  void HighScore(uint32_t checksum);
  void FreePlay(uint32_t checksum);
  void ReplayAt(uint32_t checksum);

  int32_t CurrentState() const { return state; }
  const std::vector<std::string>& ActiveModes() const { return activeModes.Names(); }
  std::shared_ptr<ImageObject> AlertImage(Alert which) const;
  std::shared_ptr<ImageObject> DtLogo() const { return dtLogo.lock(); }
  std::shared_ptr<ImageObject> KvLogo() const { return kvLogo.lock(); }
  std::shared_ptr<TextObject> VersionText() const { return versionText.lock(); }
  const std::shared_ptr<TextObject>& DebugText() const { return debugText; }
  bool LeftAlertShowing() const { return alertShowing[kLeft]; }
  bool RightAlertShowing() const { return alertShowing[kRight]; }
  uint8_t MotorPosition() const { return motorPosition; }

  // Alert geometry for a 1366-pixel-wide screen: an image whose x is past the threshold is a
  // right-side alert.
  static constexpr int kSideThresholdX = 500;
  static constexpr int kLeftShownX = 2;
  static constexpr int kLeftHiddenX = -450;
  static constexpr int kRightShownX = 916;
  static constexpr int kRightHiddenX = 1366;

  static constexpr uint8_t kLampCount = 24;
  static constexpr uint32_t kPatternAllOn = 0xFFFFFFFF;
  static constexpr uint32_t kPatternLowHalf = 0xFF00FF00;
  static constexpr uint32_t kPatternHighHalf = 0x00FF00FF;

  // Rows of the rule set's tables, defined beside the code that walks them.
  struct ShotRow;
  struct JackpotClipRow;
  struct JackpotRow;
  struct ModeStartRow;
  struct ModeEndRow;
  struct ScreenRow;

 private:
  void RegisterWatches();
  void BuildBootScene();
  void EchoAux();

  void ExpireAlert(Side side);
  void SlideAlert(const std::weak_ptr<GameObject>& alert, int x);
  static bool GameplayLampsOff();
  void GameplayLamps();
  void FlashLamp(uint8_t lamp, Rgb colour, uint8_t fadeOut);
  void AllLampsOn();
  void AllLampsColor(Rgb colour, uint8_t fade);
  void HalfPatterns();
  void ScheduleRestore(int delay);

  void StartMode(const ModeStartRow& row);
  void EndMode(const ModeEndRow& row);
  void DispatchJackpot(size_t kind, uint32_t checksum);
  void PlayJackpotClip(size_t id);
  void Shot(Alert alert);
  void FlashLamps(const ShotRow& row);
  bool GuardedClip(State guard, const char* log, const char* folder);
  void ShowScreen(const ScreenRow& row);

  int32_t state = StateBoot;
  std::array<std::weak_ptr<ImageObject>, kAlertCount> alerts;
  std::weak_ptr<ImageObject> dtLogo;
  std::weak_ptr<ImageObject> kvLogo;
  ModeList activeModes;
  // Per side: an alert is in, or sliding in, and the image that last slid in.
  bool alertShowing[kSideCount] = {false, false};
  std::weak_ptr<GameObject> sideAlert[kSideCount];
  int32_t chaseStep = 0;
  Rgb chaseColorA{0, 0, 0};
  Rgb chaseColorB{0, 0, 0};
  uint8_t motorPosition = 22;
  uint8_t teaseStep = 0;
  // Kept for the life of the process on no layer: never updated or drawn.
  std::shared_ptr<TextObject> debugText;
  std::weak_ptr<TextObject> versionText;
};
