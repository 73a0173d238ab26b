#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/TickTimer.h"

class BaseGame;
class BaseSAMGame;
class DisplayConfig;
class GameObject;
class SoundEventQueue;

// One pass after another on the run loop's thread: one input event, the frame-dump request,
// the queued sound commands, the remote commands, the scene and rule-set updates, and drawing
// paced to about 30 frames a second.
class RunLoop {
 public:
  RunLoop(BaseGame& game, const DisplayConfig& config, SoundEventQueue& soundEvents);

  // The background object, held weakly; once it is gone the step is skipped.
  void SetBackground(const std::shared_ptr<GameObject>& background);
  // Runs in every pass between the sound commands and the scene update, with the milliseconds
  // it may take (CommandBudget).
  void SetCommandDispatcher(std::function<void(uint32_t budgetMs)> dispatcher);

  // Passes until a quit request or Escape.
  void Run();
  // One whole pass, the sleep included.
  void RunPass();
  bool Running() const { return running; }

  // The steps of a pass, in order.
  void HandleEvent(const SDL_Event& event);
  void ServeFrameDump();
  void DrainSoundEvents();
  void DispatchCommands();
  void UpdateBackground();
  void UpdateScene(uint32_t passTick);
  void RenderIfDue(uint32_t passTick);
  // 5 ms, ended early by bytes on a descriptor the game reads, and skipped while bytes it has
  // read wait to be handled.
  void Sleep();

  uint32_t NextRenderTick() const { return nextRenderTick; }
  // What is left before the next frame once this pass's sleep and the next pass's own work are
  // counted, so that remote commands never hold a frame back; at least kLeastCommandBudget.
  static uint32_t CommandBudget(uint32_t now, uint32_t nextRenderTick);
  // Tests lengthen the sleep to see what ends it.
  void SetPassSleep(uint32_t ms) { passSleep = ms; }
  // Due at once: the first pass draws.
  void ResetPacing(uint32_t now) { nextRenderTick = now; }

  static constexpr uint32_t kFramePeriod = 33;
  static constexpr uint32_t kLongestPacedPass = 32;
  static constexpr uint32_t kPassSleep = 5;
  static constexpr uint32_t kLeastCommandBudget = 1;
  static constexpr uint32_t kFrameMargin = 1;

 private:
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  static void PrintKeyLine(const char* cmd, SDL_Keycode code);
  bool VideoHidesScene() const;

  BaseGame& game;
  BaseSAMGame* boardGame;
  const DisplayConfig& config;
  SoundEventQueue& soundEvents;
  std::function<void(uint32_t budgetMs)> commandDispatcher;
  std::weak_ptr<GameObject> background;
  bool running = true;
  uint32_t nextRenderTick = 0;
  uint32_t passSleep = kPassSleep;
  TickTimer frameTimer;
};
