/*
 * Holds child objects twice, in a map by name and in a list sorted by render order, so adding and
 * removing have to change both. An update first runs the layer's own, then hands its position,
 * scale and opacity to the children as offsets, updates the active ones and drops those that ask
 * for disposal. A JSON error from one child's update or drawing is caught here, so its siblings
 * still run, and is printed once until that pass succeeds again.
 */
#include "display/Layer.h"

#include <algorithm>
#include <cstdio>

Layer::Layer(const std::string& name, int renderOrder)
    : GameObject(name, 0, 0, 0, 0, renderOrder, true) {}

Layer::~Layer() { DeleteObjects(); }

void Layer::AddObject(std::shared_ptr<GameObject> object) {
  std::string name = object->Get<std::string>("name");
  if (FindObject(name)) throw "An object with this name already exists";
  // The key is the name as read now; a later write to the object's "name" does not move the entry.
  objects.emplace(name, object);
  renderList.push_back(std::move(object));
  SortByRenderOrder(renderList);
}

std::shared_ptr<GameObject> Layer::FindObject(const std::string& name) const {
  auto it = objects.find(name);
  return it == objects.end() ? nullptr : it->second;
}

std::shared_ptr<GameObject> Layer::RemoveObject(const std::string& name) {
  auto it = objects.find(name);
  if (it == objects.end()) return nullptr;
  std::shared_ptr<GameObject> object = it->second;
  objects.erase(it);
  renderList.erase(std::remove(renderList.begin(), renderList.end(), object), renderList.end());
  // The fault sets hold raw pointers, and a new object at a reused address would otherwise inherit
  // the old mark and fail silently.
  ForgetFaults(object.get());
  return object;
}

void Layer::DeleteObjects() {
  // Both containers are emptied before the first Destroy, so a Destroy that looks into this layer
  // finds it empty, and held keeps the layer's last reference to each object.
  auto held = std::move(objects);
  objects.clear();
  renderList.clear();
  faulted[kUpdatePass].clear();
  faulted[kRenderPass].clear();
  // Each object goes right after its Destroy, unless someone else still holds it.
  for (auto& [name, object] : held) {
    object->Destroy();
    object.reset();
  }
}

// Searches by pointer, since the object's "name" may no longer match its key. The caller removes
// the renderList entry.
void Layer::Erase(const GameObject* object) {
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if (it->second.get() == object) {
      objects.erase(it);
      break;
    }
  }
  ForgetFaults(object);
}

void Layer::Update(uint32_t ticks) {
  // Runs before the offsets are read, so changes it makes to the layer's properties reach the
  // children on the same tick.
  GameObject::Update(ticks);
  Offsets offsets{Get<int>("x"), Get<int>("y"), Get<int>("scaleX"), Get<int>("scaleY"),
                  Get<int>("a")};
  // The index moves on only when the child stays. If the child at 1 of three is disposed of, the
  // third slides into 1 and is updated next instead of being skipped.
  for (size_t i = 0; i < renderList.size();) {
    // Keep the child alive through its own update, whatever it does to the layer.
    std::shared_ptr<GameObject> child = renderList[i];
    if (!UpdateChild(*child, ticks, offsets)) {
      ++i;
      continue;
    }
    printf("Disposed of game object %s\n",
           child->TryGet<std::string>("name").value_or("").c_str());
    child->Destroy();
    Erase(child.get());
    renderList.erase(renderList.begin() + static_cast<long>(i));
  }
}

bool Layer::UpdateChild(GameObject& child, uint32_t ticks, const Offsets& offsets) {
  try {
    child.Set("xOffset", offsets.x);
    child.Set("yOffset", offsets.y);
    child.Set("xScaleOffset", offsets.xScale);
    child.Set("yScaleOffset", offsets.yScale);
    child.Set("opacityOffset", offsets.opacity);
    // Inactive children skip their update but still receive offsets and can still be disposed of.
    if (child.Get<bool>("active")) child.Update(ticks);
    bool dispose = child.Get<bool>("dispose");
    faulted[kUpdatePass].erase(&child);
    return dispose;
  } catch (const nlohmann::json::exception& e) {
    ReportFault(child, kUpdatePass, e);
    // A child whose properties cannot be read is kept and tried again on the next update.
    return false;
  }
}

void Layer::Render(SDL_Renderer* renderer) {
  for (size_t i = 0; i < renderList.size(); ++i) {
    GameObject& child = *renderList[i];
    try {
      if (!child.Get<bool>("active")) continue;
      child.Render(renderer);
      faulted[kRenderPass].erase(&child);
    } catch (const nlohmann::json::exception& e) {
      ReportFault(child, kRenderPass, e);
    }
  }
}

void Layer::Notify(int value) {
  for (auto& child : renderList) {
    // TryGet makes an unreadable "active" count as inactive; no exception handler surrounds this
    // loop.
    if (child->TryGet<bool>("active").value_or(false)) child->Notify(value);
  }
}

void Layer::ReportFault(const GameObject& child, Pass pass, const std::exception& e) {
  if (!faulted[pass].insert(&child).second) return;
  fprintf(stderr, "Skipping object %s in %s pass: %s\n",
          child.TryGet<std::string>("name").value_or("?").c_str(),
          pass == kUpdatePass ? "update" : "render", e.what());
}

void Layer::ForgetFaults(const GameObject* object) {
  faulted[kUpdatePass].erase(object);
  faulted[kRenderPass].erase(object);
}
