/*
 * Blocks for a short loop of event poll, update and render, setting aside the events that must
 * outlive it.
 */
#include "rules/wpc/LoadingScreen.h"

#include <vector>

#include "display/DisplayManager.h"

void LoadingScreen::Hold(uint32_t startTick) {
  DisplayManager* display = DisplayManager::GetInstance();
  std::vector<SDL_Event> kept;
  for (int pass = 0; pass < kPasses; ++pass) {
    SDL_Event event;
    if (SDL_PollEvent(&event) && EndsTheProgram(event)) kept.push_back(event);
    display->Update(startTick, false);
    display->Render();
  }
  // Pushed back only after the loop, because a later pass would otherwise poll the same event
  // again.
  for (SDL_Event& event : kept) SDL_PushEvent(&event);
}

bool LoadingScreen::EndsTheProgram(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return true;
  return event.type == SDL_KEYDOWN && event.key.repeat == 0 && event.key.keysym.sym == SDLK_ESCAPE;
}
