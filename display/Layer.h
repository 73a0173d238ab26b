#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "display/GameObject.h"

// A named group of display objects, held by name and drawn in ascending "renderOrder".
class Layer : public GameObject {
 public:
  Layer(const std::string& name, int renderOrder);
  ~Layer() override;

  // Takes ownership; throws "An object with this name already exists" and changes nothing
  // when the name is held.
  void AddObject(std::shared_ptr<GameObject> object);
  std::shared_ptr<GameObject> FindObject(const std::string& name) const;
  // Hands the object back to the caller; nothing is destroyed.
  std::shared_ptr<GameObject> RemoveObject(const std::string& name);
  void DeleteObjects();

  void Update(uint32_t ticks) override;
  void Render(SDL_Renderer* renderer) override;
  void Notify(int value) override;

  const std::vector<std::shared_ptr<GameObject>>& RenderList() const { return renderList; }
  const std::map<std::string, std::shared_ptr<GameObject>>& Objects() const { return objects; }

  // Stable sort by "renderOrder"; keys are read once, an unreadable order sorts as 0.
  template <typename T>
  static void SortByRenderOrder(std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::pair<int, std::shared_ptr<T>>> keyed;
    keyed.reserve(list.size());
    for (auto& o : list) keyed.emplace_back(o->template TryGet<int>("renderOrder").value_or(0), o);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
  }

 private:
  struct Offsets {
    int x, y, xScale, yScale, opacity;
  };
  // Returns true when the child asked to be disposed.
  bool UpdateChild(GameObject& child, uint32_t ticks, const Offsets& offsets);
  enum Pass { kUpdatePass, kRenderPass };
  void ReportFault(const GameObject& child, Pass pass, const std::exception& e);
  void Erase(const GameObject* object);
  void ForgetFaults(const GameObject* object);

  std::map<std::string, std::shared_ptr<GameObject>> objects;
  std::vector<std::shared_ptr<GameObject>> renderList;
  // Per pass, the objects whose failed property read was already reported.
  std::unordered_set<const GameObject*> faulted[2];
};
