/* SDL_Init(SDL_INIT_TIMER) starts SDL's timer thread, SDL_INIT_VIDEO (dummy driver) starts
 * none: with a loader and a libc of two glibc builds only the first crashes (see ThreadStart.c). */
#include <SDL.h>
#include <stdio.h>

int main(int argc, char **argv) {
  (void)argv;
  Uint32 flags = argc > 1 ? SDL_INIT_VIDEO : SDL_INIT_TIMER;
  if (SDL_Init(flags) != 0) {
    printf("SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  printf("SDL_Init(%#x) done\n", (unsigned)flags);
  SDL_Quit();
  return 0;
}
