/*
 * Handlers that each take one remote command, read its members and apply them to the object or
 * layer it carries, or to the DisplayManager singleton. Most of them use c.object or c.layer
 * without a null test, so the caller must have filled these in first. Errors leave as exceptions:
 * the animation check throws a std::string, not a std::exception.
 */
#include "server/SceneCommands.h"

#include <string>

#include "display/DisplayManager.h"
#include "server/RemoteCommand.h"

namespace SceneCommands {
namespace {
constexpr int kLongestTweenSeconds = 3600;

// Starts from the property's current value, so the command names only the end. The range check
// comes before AnimateTo, so a refused axis keeps its value and any animation it has.
void AnimateAxis(RemoteCommand& c, const char* key, const char* lval, int speed) {
  int to = c.Int(key);
  int from = c.object->Get<int>(lval);
  if (!GameObject::FitsAnimation(from, to))
    throw "Cannot animate " + std::string(lval) + " from " + std::to_string(from) + " to " +
        std::to_string(to);
  c.object->AnimateTo(lval, to, LerpFunc::EaseInOutQuad, speed);
}

// Each axis starts before the next member is read, so a failing read leaves the first running.
void AnimatePair(RemoteCommand& c, const char* keyX, const char* lvalX, const char* keyY,
                 const char* lvalY) {
  // Read once, ahead of both axes, so they share one value and a read that throws here starts
  // neither.
  int speed = c.Int("speed", 0, kLongestTweenSeconds);
  AnimateAxis(c, keyX, lvalX, speed);
  AnimateAxis(c, keyY, lvalY, speed);
}

// The object named by the member, the layer itself when the member is absent, or null.
std::shared_ptr<GameObject> MemberObject(const RemoteCommand& c, const char* key) {
  // With the member present, c.layer must not be null.
  if (!c.Has(key)) return c.layer;
  return c.layer->FindObject(c.String(key));
}
}  // namespace

void Echo(RemoteCommand& c) { c.Broadcast(c.json); }

void KillClients(RemoteCommand& c) { c.Broadcast({{"cmd", "die"}}); }

void Reset(RemoteCommand&) { DisplayManager::GetInstance()->Reset(); }

void CreateLayer(RemoteCommand& c) {
  int order = c.Has("renderOrder") ? c.Int("renderOrder") : 0;
  DisplayManager::GetInstance()->CreateLayer(c.String("name"), order);
}

void SetLayerActive(RemoteCommand& c) {
  c.PrintAgain();
  if (!c.layer) return;
  bool active = c.Bool("active");
  c.layer->Set("active", active);
  printf("SET LAYER %s ACTIVE %d\n", c.layer->Get<std::string>("name").c_str(), active ? 1 : 0);
}

void RemoveLayer(RemoteCommand& c) {
  c.PrintAgain();
  DisplayManager::GetInstance()->RemoveLayer(c.String("layer"));
}

void MoveObject(RemoteCommand& c) {
  // An absent coordinate keeps its value: {"x": 5} moves the object sideways only.
  for (const char* key : {"x", "y"})
    if (c.Has(key)) c.object->Set(key, c.Any(key));
}

void SetActive(RemoteCommand& c) { c.object->Set("active", c.Bool("active")); }

void RemoveObject(RemoteCommand& c) {
  c.PrintAgain();
  if (auto removed = c.layer->RemoveObject(c.String("name"))) removed->Destroy();
}

void TweenTo(RemoteCommand& c) { AnimatePair(c, "x", "x", "y", "y"); }

// The command's "sx" and "sy" drive the properties "scaleX" and "scaleY".
void ScaleTo(RemoteCommand& c) { AnimatePair(c, "sx", "scaleX", "sy", "scaleY"); }

void SetProperty(RemoteCommand& c) {
  std::string property = c.String("property");
  const nlohmann::json& value = c.Any("value");
  // The layer finds objects under the name they were added with.
  if (property == "name") {
    c.Skip("the \"name\" property cannot be changed");
    return;
  }
  // Without "name" the property lands on the layer itself, so {"property": "active", "value":
  // false} switches the whole layer off.
  if (auto target = MemberObject(c, "name")) target->Set(property, value);
}

void Invoke(RemoteCommand& c) {
  // The target gets the entire command, "obj" included.
  if (auto target = MemberObject(c, "obj")) target->Invoke(c.json);
}
}  // namespace SceneCommands
