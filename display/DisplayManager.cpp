/*
 * Keeps the layers twice, in a map by name and in a list sorted for drawing, and CreateLayer and
 * RemoveLayer change both together. Update and Render walk the list through ForEachActiveLayer,
 * where a JSON exception from one layer is reported and the rest still get their turn. Reset
 * clears both containers and prepares the starting scene.
 */
#include "display/DisplayManager.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "core/Paths.h"
#include "display/Font.h"
#include "display/FontRegistry.h"

namespace {
DisplayManager* instance = nullptr;

const struct {
  const char* key;
  int size;
} kSystemFonts[] = {{"system24", 24}, {"system36", 36}, {"system48", 48}};
}  // namespace

DisplayManager* DisplayManager::GetInstance() {
  // The constructor stores itself in instance, so the pointer from new is not needed here.
  if (!instance) new DisplayManager();
  return instance;
}

DisplayManager::DisplayManager() : systemFontPath(Paths::kSystemFont) { instance = this; }

std::shared_ptr<Layer> DisplayManager::CreateLayer(const std::string& name, int renderOrder) {
  RemoveLayer(name);
  auto layer = std::make_shared<Layer>(name, renderOrder);
  layers.emplace(name, layer);
  renderList.push_back(layer);
  Layer::SortByRenderOrder(renderList);
  return layer;
}

void DisplayManager::RemoveLayer(const std::string& name) {
  auto it = layers.find(name);
  if (it == layers.end()) return;
  // This reference keeps the layer alive after both containers let go of it, so DeleteObjects can
  // still run.
  std::shared_ptr<Layer> layer = it->second;
  renderList.erase(std::remove(renderList.begin(), renderList.end(), layer), renderList.end());
  // When Reset calls, name refers to the key destroyed here, so it must not be used below this
  // line.
  layers.erase(it);
  // A later layer could be given the same address, and its first fault would then pass as already
  // reported.
  if (faultedLayer == layer.get()) faultedLayer = nullptr;
  layer->DeleteObjects();
}

std::shared_ptr<Layer> DisplayManager::GetLayer(const std::string& name) const {
  auto it = layers.find(name);
  return it == layers.end() ? nullptr : it->second;
}

template <typename Pass>
void DisplayManager::ForEachActiveLayer(Pass pass) {
  // A copy, so a layer removed while the pass runs stays alive until the pass ends.
  auto list = renderList;
  for (auto& layer : list) {
    try {
      if (layer->Get<bool>("active")) pass(*layer);
    } catch (const nlohmann::json::exception& e) {
      ReportFault(*layer, e);
    }
  }
}

void DisplayManager::Update(uint32_t ticks, bool) {
  ForEachActiveLayer([ticks](Layer& layer) { layer.Update(ticks); });
}

void DisplayManager::Render() {
  SDL_Renderer* renderer = RenderTarget::Renderer();
  if (!renderer) return;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderClear(renderer);
  ForEachActiveLayer([renderer](Layer& layer) { layer.Render(renderer); });
  SDL_RenderPresent(renderer);
}

void DisplayManager::ReportFault(const Layer& layer, const std::exception& e) {
  // A layer that faults in every frame is reported once, until another layer faults or it is
  // removed.
  if (faultedLayer == &layer) return;
  faultedLayer = &layer;
  fprintf(stderr, "Skipping layer %s: %s\n",
          layer.TryGet<std::string>("name").value_or("?").c_str(), e.what());
}

void DisplayManager::Reset() {
  // RemoveLayer erases from renderList, so the loop walks a copy.
  auto list = renderList;
  for (auto& layer : list) {
    // Removal goes by the map's own key, whatever the layer's "name" says now.
    for (auto it = layers.begin(); it != layers.end(); ++it) {
      if (it->second == layer) {
        RemoveLayer(it->first);
        // The removal has invalidated the iterator, so the search must end here.
        break;
      }
    }
  }
  CreateLayer(kBootScene, 0);
  FontRegistry* fonts = FontRegistry::GetInstance();
  for (const auto& f : kSystemFonts) {
    // Fonts registered by an earlier Reset are kept, so they are not opened again.
    if (fonts->Find(f.key)) continue;
    fonts->Register(f.key, std::make_shared<Font>(systemFontPath, f.size));
  }
}

void DisplayManager::Notify(int value) {
  for (auto& layer : renderList)
    if (layer->TryGet<bool>("active").value_or(false)) layer->Notify(value);
}

void DisplayManager::PrintLayers() const {
  for (auto& layer : renderList)
    printf("%s - visible: %d\n", layer->TryGet<std::string>("name").value_or("").c_str(),
           layer->TryGet<bool>("active").value_or(false) ? 1 : 0);
}

// Asks the C library to give free heap memory back to the system.
void DisplayManager::TrimMemory() { malloc_trim(0); }

void DisplayManager::TrimCallback(int) { GetInstance()->TrimMemory(); }
