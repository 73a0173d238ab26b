#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/Layer.h"
#include "display/RenderTarget.h"

// The process-wide scene: the renderer, the layers by name and the update and render passes.
class DisplayManager {
 public:
  // The layer that Reset builds; the rule sets put their display objects on it.
  static constexpr const char* kBootScene = "bootscene";

  // The instance, created on first use and never destroyed.
  static DisplayManager* GetInstance();

  DisplayManager();
  DisplayManager(const DisplayManager&) = delete;
  DisplayManager& operator=(const DisplayManager&) = delete;

  // The renderer goes to the render target, where the objects on the layers find it.
  void SetRenderer(SDL_Renderer* r) { RenderTarget::SetRenderer(r); }
  SDL_Renderer* GetRenderer() const { return RenderTarget::Renderer(); }

  // Replaces any layer of that name.
  std::shared_ptr<Layer> CreateLayer(const std::string& name, int renderOrder);
  void RemoveLayer(const std::string& name);
  std::shared_ptr<Layer> GetLayer(const std::string& name) const;

  void Update(uint32_t ticks, bool skipTrim);
  void Render();
  // Removes every layer and builds an empty boot scene with the system fonts.
  void Reset();
  void Notify(int value);
  void PrintLayers() const;
  void TrimMemory();
  static void TrimCallback(int);

  // Where the system fonts come from; tests point it at a fixture.
  void SetSystemFontPath(const std::string& path) { systemFontPath = path; }

  const std::vector<std::shared_ptr<Layer>>& RenderList() const { return renderList; }

 private:
  template <typename Pass>
  void ForEachActiveLayer(Pass pass);
  void ReportFault(const Layer& layer, const std::exception& e);

  std::map<std::string, std::shared_ptr<Layer>> layers;
  std::vector<std::shared_ptr<Layer>> renderList;
  std::string systemFontPath;
  const Layer* faultedLayer = nullptr;
};
