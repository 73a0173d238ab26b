/*
 * Repeats a pass of input, updates, drawing and a short sleep until running is cleared. Each pass
 * reads one tick for the scene, the game and the drawing decision, so all three work with the same
 * time. nextRenderTick ties the steps together: RenderIfDue sets it, and DispatchCommands derives
 * from it how long remote commands may take. Clearing running ends the loop only after the current
 * pass has finished.
 */
#include "app/RunLoop.h"

#include <poll.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/SignalHandlers.h"
#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/SoundEventQueue.h"
#include "core/Utilities.h"
#include "display/DisplayManager.h"
#include "game/BaseSAMGame.h"

RunLoop::RunLoop(BaseGame& g, const DisplayConfig& c, SoundEventQueue& queue)
    : game(g), boardGame(dynamic_cast<BaseSAMGame*>(&g)), config(c), soundEvents(queue) {}

void RunLoop::SetBackground(const std::shared_ptr<GameObject>& object) { background = object; }

void RunLoop::SetCommandDispatcher(std::function<void(uint32_t budgetMs)> dispatcher) {
  commandDispatcher = std::move(dispatcher);
}

void RunLoop::Run() {
  ResetPacing(Clock::Now());
  while (running) RunPass();
}

void RunLoop::RunPass() {
  const uint32_t passTick = Clock::Now();
  frameTimer.Start();
  SDL_Event event;
  // Takes one event a pass, so three queued events need three passes.
  if (SDL_PollEvent(&event)) HandleEvent(event);
  ServeFrameDump();
  DrainSoundEvents();
  DispatchCommands();
  UpdateBackground();
  UpdateScene(passTick);
  RenderIfDue(passTick);
  Sleep();
}

void RunLoop::Sleep() {
  const InputWait wait = game.InputToWaitFor();
  // Those bytes are out of the kernel's buffer already: a wait would not see them.
  if (wait.unhandled) return;
  if (wait.count == 0) {
    SDL_Delay(passSleep);
    return;
  }
  pollfd fds[InputWait::kMaxDescriptors];
  for (size_t i = 0; i < wait.count; ++i) fds[i] = {wait.fds[i], POLLIN, 0};
  // A signal ends the wait early as well; whatever it asked for is served in the next pass.
  poll(fds, static_cast<nfds_t>(wait.count), static_cast<int>(passSleep));
}

void RunLoop::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      running = false;
      break;
    case SDL_KEYDOWN:
      if (event.key.repeat == 0) HandleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      PrintKeyLine("keyUp", event.key.keysym.sym);
      break;
    default:
      break;
  }
}

void RunLoop::HandleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keycode code = key.keysym.sym;
  // Null unless the game is a BaseSAMGame. Test keys are served before the Escape check, so a test
  // bound to Escape still fires.
  if (boardGame) {
    for (const TestKey& test : boardGame->TestKeys())
      if (test.key == code) boardGame->OnFrameWatchHit(test.checksum);
  }
  if (code == SDLK_ESCAPE) {
    running = false;
    return;
  }
  PrintKeyLine("keyDown", code);
}

void RunLoop::PrintKeyLine(const char* cmd, SDL_Keycode code) {
  nlohmann::ordered_json line;
  line["cmd"] = cmd;
  // Only the low byte goes to MapKeyCode: SDLK_a is 0x61 and passes unchanged, F1 is 0x4000003A
  // and arrives as 0x3A.
  line["key"] = MapKeyCode(static_cast<uint8_t>(code & 0xFF));
  line["modifier"] = 0;
  printf("%s\n", line.dump().c_str());
}

void RunLoop::ServeFrameDump() {
  if (!FrameDumpRequested()) return;
  game.GrabFrame();
  ClearFrameDumpRequest();
}

void RunLoop::DrainSoundEvents() {
  // The count is for the log line only; the loop below pops until the queue is empty, including
  // events added meanwhile.
  const size_t queued = soundEvents.Size();
  if (queued == 0) return;
  printf("Got %zu sound events to process...\n", queued);
  SoundEvent event;
  while (soundEvents.Pop(event)) game.OnSoundCommand(event.bytes, event.length);
}

void RunLoop::DispatchCommands() {
  if (commandDispatcher) commandDispatcher(CommandBudget(Clock::Now(), nextRenderTick));
}

uint32_t RunLoop::CommandBudget(uint32_t now, uint32_t nextRenderTick) {
  // The signed cast keeps the difference right across the 32-bit wrap and negative when late. With
  // 33 ms to go, 33 - 6 = 27 ms are left; with 3 ms to go, -3 is raised to 1.
  const int64_t left = static_cast<int32_t>(nextRenderTick - now) -
                       static_cast<int64_t>(kPassSleep + kFrameMargin);
  return left > kLeastCommandBudget ? static_cast<uint32_t>(left) : kLeastCommandBudget;
}

void RunLoop::UpdateBackground() {
  // Only the object made at start-up: another of the same name is someone else's.
  std::shared_ptr<GameObject> object = background.lock();
  if (!object) return;
  object->Set<bool>("active", !(game.videoPlaying || game.keepRendering || game.interjectedPlaying));
}

void RunLoop::UpdateScene(uint32_t passTick) {
  DisplayManager::GetInstance()->Update(passTick, false);
  game.Update(passTick);
}

bool RunLoop::VideoHidesScene() const {
  return game.videoPlaying && !game.keepRendering && !config.soundcalldumps;
}

void RunLoop::RenderIfDue(uint32_t passTick) {
  if (!Clock::Reached(passTick, nextRenderTick)) return;
  if (!VideoHidesScene()) DisplayManager::GetInstance()->Render();
  const uint32_t elapsed = frameTimer.GetTicks();
  // A pass that ran long leaves the next one due at once.
  nextRenderTick = elapsed <= kLongestPacedPass ? passTick - elapsed + kFramePeriod : passTick;
}
