#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Paths.h"
#include "game/BaseGame.h"
#include "rules/wpc/tom/LightController.h"

class ImageObject;
struct TOMSoundRow;

// The rule set of the TOM machine: its sound commands answered with videos, a spinning portal
// between games, curtains that close at game over, and effects on the expansion light
// controller.
class TOMGame : public BaseGame {
 public:
  // Window pixels of a screen 1024 wide.
  static constexpr int kPortalX = 250;
  static constexpr int kPortalY = 32;
  static constexpr int kPortalRenderOrder = 2;
  static constexpr int kCurtainRenderOrder = 20;
  static constexpr int kLeftCurtainOpenX = -512;
  static constexpr int kLeftCurtainClosedX = 0;
  static constexpr int kRightCurtainOpenX = 1024;
  static constexpr int kRightCurtainClosedX = 512;

  // Delays in ms.
  static constexpr int kFirstAttractDelay = 30000;
  static constexpr int kAttractLightsDelay = 5000;
  static constexpr int kAttractEndDelay = 15000;
  static constexpr int kNextAttractDelay = 30000;
  static constexpr int kAttractAfterGameOverDelay = 25000;
  static constexpr int kOutroEndDelay = 9;
  static constexpr int kExpansionTestDelay = 3500;

  // Before Init: the light controller's device.
  void SetLightPort(const std::string& path) { lightPortPath = path; }

  void Init() override;

  // Runs one row of the handler table; every handler ignores the command's sound and bank.
  void OnSoundRow(const TOMSoundRow& row);
  // What the game-over and game-start rows do after their log line.
  void GameOver();
  void GameStarting();

  // Delayed actions.
  void AttractStart();
  void AttractLights();
  void AttractEnd();
  void OutroEnd();
  // A cycle through the five light commands; nothing starts it.
  void ExpansionTest();

  void LightsOff();
  void LightEffect1(uint8_t r, uint8_t g, uint8_t b, uint8_t duration);
  void LightEffect2(uint8_t r, uint8_t g, uint8_t b, uint8_t duration);
  void LightEffect3(uint8_t r, uint8_t g, uint8_t b, uint8_t duration);
  void LightEffect4(uint8_t r, uint8_t g, uint8_t b, uint8_t duration);
  void FadeCurtains();

  bool MultiballActive() const { return multiballActive; }
  LightController& Lights() { return lights; }
  const LightController& Lights() const { return lights; }
  std::shared_ptr<ImageObject> Portal() const { return portal.lock(); }
  std::shared_ptr<ImageObject> LeftCurtain() const { return leftCurtain.lock(); }
  std::shared_ptr<ImageObject> RightCurtain() const { return rightCurtain.lock(); }

 private:
  void RegisterSounds();
  void BuildScene();
  void RowLight(const TOMSoundRow& row);
  void RowVideo(const TOMSoundRow& row);
  static void CloseCurtain(const std::weak_ptr<ImageObject>& curtain, int from, int to);
  static void FadeOut(const std::weak_ptr<ImageObject>& image, int seconds);

  std::string lightPortPath = Paths::kLightControllerPort;
  LightController lights;
  // The boot scene owns them; a remote reset may take them away.
  std::weak_ptr<ImageObject> portal;
  std::weak_ptr<ImageObject> leftCurtain;
  std::weak_ptr<ImageObject> rightCurtain;
  bool multiballActive = false;
};
