#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>

// One texture per sprite image, shared by every sheet of that image and counted by reference.
class SpriteTextureCache {
 public:
  // The instance, created on first use and never destroyed.
  static SpriteTextureCache* GetInstance();

  // Takes a reference to the texture of path, loading it on the render target's renderer
  // when no sheet holds it yet. Prints a line and takes nothing when the image cannot load.
  bool Acquire(const std::string& path);
  // Gives back one reference; the last one destroys the texture.
  void Release(const std::string& path);
  // The texture of path, or null; never adds an entry.
  SDL_Texture* Find(const std::string& path) const;

 private:
  struct Entry {
    int32_t refCount;
    SDL_Texture* texture;
  };
  std::map<std::string, Entry> entries;
};
