/*
 * Brings up SDL, a full-screen window and the image and font libraries, then repeats input, update
 * and render until Escape or a quit event. A failure to start SDL, the window or the renderer ends
 * the program with 2, 3 or 5.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>

#include "core/Clock.h"
#include "display/DisplayManager.h"

int main(int, char**) {
  DisplayManager* display = DisplayManager::GetInstance();
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0) {
    fprintf(stderr, "Could not initialize SDL\n");
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("Pinball Display", 0, 0, 1366, 768,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN);
  if (!window) {
    fprintf(stderr, "Could not create SDL window\n");
    return 3;
  }
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) {
    fprintf(stderr, "Could not get SDL renderer: %s\n", SDL_GetError());
    return 5;
  }
  display->SetRenderer(renderer);
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  // Reset opens the system fonts, so TTF_Init has to come first.
  display->Reset();
  for (bool running = true; running;) {
    SDL_Event e;
    // Takes at most one event a pass, so a burst is worked off over several frames.
    if (SDL_PollEvent(&e) && (e.type == SDL_QUIT ||
                              (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)))
      running = false;
    display->Update(Clock::Now(), false);
    display->Render();
    SDL_Delay(5);
  }
  return 0;
}
