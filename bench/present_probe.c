/* Preloaded into the shipped binary by bench/remote_flood.py: appends the monotonic time of
   every SDL_RenderPresent, as a double in seconds, to the file named by PD_PRESENT_LOG. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  static int out = -2;
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (out == -2) {
    const char* path = getenv("PD_PRESENT_LOG");
    out = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  real(renderer);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  double seconds = (double)now.tv_sec + (double)now.tv_nsec / 1e9;
  if (out >= 0 && write(out, &seconds, sizeof seconds) != (ssize_t)sizeof seconds) out = -1;
}
