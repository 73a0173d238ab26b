/*
 * Sets up an SDL software renderer over a memory surface, hands it to the display manager and
 * reads pixels straight from the surface. The constructor first copies the font registry, and the
 * destructor restores it from that copy. Layers and fonts are cleared before the renderer is
 * destroyed, as SDL frees a renderer's textures along with it.
 */
#include "tests/unit/SoftwareScreen.h"

#include <stdexcept>
#include <vector>

#include "display/DisplayManager.h"
#include "display/FontRegistry.h"
#include "tests/unit/TestSupport.h"

namespace TestSupport {

namespace {

void RemoveEveryLayer() {
  DisplayManager* display = DisplayManager::GetInstance();
  // Names are gathered first so that removal does not alter the list being walked.
  std::vector<std::string> names;
  for (const auto& layer : display->RenderList()) names.push_back(layer->Get<std::string>("name"));
  for (const std::string& name : names) display->RemoveLayer(name);
}

void RestoreFonts(const std::map<std::string, std::shared_ptr<Font>>& found) {
  FontRegistry* fonts = FontRegistry::GetInstance();
  const auto now = fonts->Fonts();
  for (const auto& [key, font] : now) {
    auto was = found.find(key);
    // Removes a font added since, or one that replaced another under its key; the loop below puts
    // the originals back.
    if (was == found.end() || was->second != font) fonts->Remove(key);
  }
  for (const auto& [key, font] : found) fonts->Register(key, font);
}

}  // namespace

SoftwareScreen::SoftwareScreen(int w, int h) : fontsFound(FontRegistry::GetInstance()->Fonts()) {
  InitMedia();
  surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  renderer = SDL_CreateSoftwareRenderer(surface);
  if (!surface || !renderer) throw std::runtime_error("software renderer");
  Clear();
  DisplayManager::GetInstance()->SetRenderer(renderer);
}

SoftwareScreen::~SoftwareScreen() {
  RemoveEveryLayer();
  RestoreFonts(fontsFound);
  // A later screen may have registered its own renderer, which must stay.
  if (DisplayManager::GetInstance()->GetRenderer() == renderer)
    DisplayManager::GetInstance()->SetRenderer(nullptr);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

void SoftwareScreen::Clear(SDL_Color c) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer);
}

SDL_Color SoftwareScreen::Pixel(int x, int y) const {
  SDL_Color c{0, 0, 0, 0};
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return c;
  // pitch counts bytes and can exceed four times the width, so the row is found in bytes before x
  // counts 32-bit pixels.
  auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
  uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
  SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

}  // namespace TestSupport
