/*
 * Maps image paths to textures with a reference count, loading on the first Acquire and destroying
 * on the last Release. Each successful Acquire needs one Release with the same path; Find takes no
 * reference, so its pointer is good only while someone holds one.
 */
#include "display/SpriteTextureCache.h"

#include <SDL_image.h>

#include <cstdio>

#include "display/RenderTarget.h"

SpriteTextureCache* SpriteTextureCache::GetInstance() {
  static SpriteTextureCache* instance = new SpriteTextureCache();
  return instance;
}

bool SpriteTextureCache::Acquire(const std::string& path) {
  auto it = entries.find(path);
  if (it != entries.end()) {
    ++it->second.refCount;
    return true;
  }
  SDL_Texture* texture = IMG_LoadTexture(RenderTarget::Renderer(), path.c_str());
  // A failure leaves no entry, so the next Acquire of this path tries the file again.
  if (!texture) {
    printf("Could not load bitmap %s\n", path.c_str());
    return false;
  }
  entries.emplace(path, Entry{1, texture});
  return true;
}

void SpriteTextureCache::Release(const std::string& path) {
  auto it = entries.find(path);
  if (it == entries.end()) return;
  if (--it->second.refCount > 0) return;
  SDL_DestroyTexture(it->second.texture);
  entries.erase(it);
}

SDL_Texture* SpriteTextureCache::Find(const std::string& path) const {
  auto it = entries.find(path);
  return it == entries.end() ? nullptr : it->second.texture;
}
