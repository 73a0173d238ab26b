// Preloaded into the program by the end-to-end tests: the image library's initialisation, with
// the formats named in PD_IMG_WITHOUT ("png", "jpg" or both) reported as missing.

#include <SDL_image.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int IMG_Init(int flags) {
  using Init = int (*)(int);
  static const Init real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "IMG_Init"));
  int formats = real ? real(flags) : 0;
  const char* without = getenv("PD_IMG_WITHOUT");
  if (without && strstr(without, "png")) formats &= ~IMG_INIT_PNG;
  if (without && strstr(without, "jpg")) formats &= ~IMG_INIT_JPG;
  return formats;
}
