#pragma once

#include <SDL.h>

#include <string>

#include "display/GameObject.h"

// One image file drawn as a texture, placed, scaled, rotated and faded by its properties.
class ImageObject : public GameObject {
 public:
  // An image that cannot be loaded reports it and leaves the object inactive.
  ImageObject(const std::string& name, int x, int y, int renderOrder, bool active,
              const std::string& path);
  ~ImageObject() override;

  void Destroy() override;
  void Update(uint32_t ticks) override;
  void Render(SDL_Renderer* renderer) override;

  SDL_Texture* Texture() const { return texture; }

 private:
  void Load(const std::string& path);

  SDL_Texture* texture = nullptr;
};
