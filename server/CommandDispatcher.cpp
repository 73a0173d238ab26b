#include "server/CommandDispatcher.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "display/DisplayManager.h"
#include "display/Font.h"
#include "display/FontRegistry.h"
#include "display/ImageObject.h"
#include "display/JsonFields.h"
#include "display/Layer.h"
#include "display/RectangleObject.h"
#include "server/CommandQueue.h"

namespace {
using json = nlohmann::json;

constexpr int kLargestFontSize = 512;
constexpr int kLongestTweenSeconds = 3600;

struct Context {
  const json& cmd;
  const CommandDispatcher& dispatcher;
  std::shared_ptr<Layer> layer;
  std::shared_ptr<GameObject> object;
  bool endCall = false;
};

// Member reads: a missing or unsuitable member is the JSON library's type error.
std::string String(const Context& c, const char* key) { return JsonFields::String(c.cmd, key); }
bool Bool(const Context& c, const char* key) { return JsonFields::Bool(c.cmd, key); }
SDL_Color Colour(const Context& c, const char* key) { return JsonFields::Colour(c.cmd, key); }
// Booleans count as 0 and 1 where numbers are read.
int Int(const Context& c, const char* key) {
  const json& v = JsonFields::Require(c.cmd, key);
  return v.is_boolean() ? v.get<bool>() : JsonFields::Int(c.cmd, key);
}
int Int(const Context& c, const char* key, int low, int high) {
  int v = Int(c, key);
  if (v < low || v > high)
    throw json::type_error::create(302, std::string("\"") + key + "\" is out of range",
                                   &JsonFields::Require(c.cmd, key));
  return v;
}

void SetColour(GameObject& object, SDL_Color colour) {
  object.Set<int>("r", colour.r);
  object.Set<int>("g", colour.g);
  object.Set<int>("b", colour.b);
  object.Set<int>("a", colour.a);
}

// A name already used on the layer refuses the new object, which is then destroyed.
void AddToLayer(Layer& layer, std::shared_ptr<GameObject> object) {
  try {
    layer.AddObject(object);
  } catch (...) {
    object->Destroy();
    throw;
  }
}

void PrintAgain(const Context& c) { printf("%s\n", c.cmd.dump().c_str()); }

void Echo(Context& c) { c.dispatcher.Broadcast(c.cmd); }

void KillClients(Context& c) { c.dispatcher.Broadcast({{"cmd", "die"}}); }

void Reset(Context&) { DisplayManager::GetInstance()->Reset(); }

void CreateLayer(Context& c) {
  int order = c.cmd.contains("renderOrder") ? Int(c, "renderOrder") : 0;
  DisplayManager::GetInstance()->CreateLayer(String(c, "name"), order);
}

void SetLayerActive(Context& c) {
  PrintAgain(c);
  if (!c.layer) return;
  bool active = Bool(c, "active");
  c.layer->Set("active", active);
  printf("SET LAYER %s ACTIVE %d\n", c.layer->Get<std::string>("name").c_str(), active ? 1 : 0);
}

void RemoveLayer(Context& c) {
  PrintAgain(c);
  DisplayManager::GetInstance()->RemoveLayer(String(c, "layer"));
}

void MoveObject(Context& c) {
  for (const char* key : {"x", "y"}) {
    auto it = c.cmd.find(key);
    if (it != c.cmd.end()) c.object->Set(key, *it);
  }
}

void SetActive(Context& c) { c.object->Set("active", Bool(c, "active")); }

void CreateImageObject(Context& c) {
  std::string name = String(c, "name");
  int x = Int(c, "x"), y = Int(c, "y"), order = Int(c, "renderOrder");
  bool active = Bool(c, "active");
  std::string path = c.dispatcher.Assets().Resolve(String(c, "filePath"));
  AddToLayer(*c.layer, std::make_shared<ImageObject>(name, x, y, order, active, path));
}

void RemoveObject(Context& c) {
  PrintAgain(c);
  if (auto removed = c.layer->RemoveObject(String(c, "name"))) removed->Destroy();
}

void LoadFont(Context& c) {
  std::string key = String(c, "name"), file = String(c, "filename");
  int size = Int(c, "size");
  FontRegistry* fonts = FontRegistry::GetInstance();
  if (fonts->Find(key)) return;
  if (size < 1 || size > kLargestFontSize)
    throw std::string("Font size must be 1 to ") + std::to_string(kLargestFontSize);
  fonts->Register(key, std::make_shared<Font>(c.dispatcher.Assets().Resolve(file), size));
}

// Texts that use the font keep it alive until they let go.
void UnloadFont(Context& c) { FontRegistry::GetInstance()->Remove(String(c, "name")); }

void SetLevels(Context&) {}

void CreateRectangle(Context& c) {
  std::string name = String(c, "name");
  int x = Int(c, "x"), y = Int(c, "y"), w = Int(c, "w"), h = Int(c, "h");
  int order = Int(c, "renderOrder");
  bool active = Bool(c, "active");
  SDL_Color colour = Colour(c, "color");
  int border = Int(c, "border");
  SDL_Color borderColour = Colour(c, "borderColor");
  AddToLayer(*c.layer, std::make_shared<RectangleObject>(name, x, y, w, h, order, active, colour,
                                                         border, borderColour));
}

void SetRectangleColor(Context& c) {
  SDL_Color colour = Colour(c, "color");
  auto* rectangle = dynamic_cast<RectangleObject*>(c.object.get());
  if (!rectangle) {
    fprintf(stderr, "Not a rectangle: %s\n", String(c, "name").c_str());
    return;
  }
  SetColour(*rectangle, colour);
}

// Each axis starts before the next member is read, so a failing read leaves the first running.
void AnimatePair(Context& c, const char* keyX, const char* lvalX, const char* keyY,
                 const char* lvalY) {
  int speed = Int(c, "speed", 0, kLongestTweenSeconds);
  c.object->AnimateTo(lvalX, Int(c, keyX), LerpFunc::EaseInOutQuad, speed);
  c.object->AnimateTo(lvalY, Int(c, keyY), LerpFunc::EaseInOutQuad, speed);
}

void TweenTo(Context& c) { AnimatePair(c, "x", "x", "y", "y"); }

void ScaleTo(Context& c) { AnimatePair(c, "sx", "scaleX", "sy", "scaleY"); }

// The named object, the layer itself when the member is absent, or null.
std::shared_ptr<GameObject> MemberObject(const Context& c, const char* key) {
  if (!c.cmd.contains(key)) return c.layer;
  return c.layer->FindObject(String(c, key));
}

void SetProperty(Context& c) {
  std::string property = String(c, "property");
  const json& value = JsonFields::Require(c.cmd, "value");
  if (property == "name") {
    fprintf(stderr, "Refused to change the \"name\" property\n");
    return;
  }
  if (auto target = MemberObject(c, "name")) target->Set(property, value);
}

void Invoke(Context& c) {
  if (auto target = MemberObject(c, "obj")) target->Invoke(c.cmd);
}

enum class Target { None, Layer, Object };

struct CommandRow {
  const char* name;
  Target target;
  void (*run)(Context&);
};

const CommandRow kCommands[] = {
    {"echo", Target::None, Echo},
    {"killClients", Target::None, KillClients},
    {"reset", Target::None, Reset},
    {"createLayer", Target::None, CreateLayer},
    {"setLayerActive", Target::None, SetLayerActive},
    {"removeLayer", Target::None, RemoveLayer},
    {"moveObject", Target::Object, MoveObject},
    {"setActive", Target::Object, SetActive},
    {"createImageObject", Target::Layer, CreateImageObject},
    {"removeObject", Target::Layer, RemoveObject},
    {"loadFont", Target::None, LoadFont},
    {"unloadFont", Target::None, UnloadFont},
    {"setLevels", Target::None, SetLevels},
    {"createRectangle", Target::Layer, CreateRectangle},
    {"setRectangleColor", Target::Object, SetRectangleColor},
    {"tweenTo", Target::Object, TweenTo},
    {"scaleTo", Target::Object, ScaleTo},
    {"setProperty", Target::Layer, SetProperty},
    {"invoke", Target::Layer, Invoke},
};
}  // namespace

CommandDispatcher::CommandDispatcher(BroadcastFn broadcast, const std::string& assetDir)
    : broadcast(std::move(broadcast)), assets(assetDir) {}

void CommandDispatcher::ProcessCommands(CommandQueue& queue) {
  for (size_t n = queue.Size(); n > 0; --n) {
    auto command = queue.Pop();
    if (!command) return;
    try {
      if (!Execute(*command)) return;
    } catch (const json::exception& e) {
      fprintf(stderr, "Remote command failed: %s\n", e.what());
    } catch (const char* e) {
      fprintf(stderr, "Remote command failed: %s\n", e);
    } catch (const std::string& e) {
      fprintf(stderr, "Remote command failed: %s\n", e.c_str());
    } catch (const std::exception& e) {
      fprintf(stderr, "Remote command failed: %s\n", e.what());
    }
  }
}

bool CommandDispatcher::Execute(const json& command) {
  printf("%s\n", command.dump().c_str());
  if (!command.is_object()) {
    fprintf(stderr, "Ignored remote command that is not a JSON object\n");
    return true;
  }
  if (!command.contains("cmd")) return true;
  std::string name = JsonFields::String(command, "cmd");
  auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                          [&](const CommandRow& r) { return name == r.name; });
  if (row == std::end(kCommands)) return true;

  Context c{command, *this, nullptr, nullptr};
  if (command.contains("layer"))
    c.layer = DisplayManager::GetInstance()->GetLayer(JsonFields::String(command, "layer"));
  if (row->target != Target::None && !c.layer) return true;
  if (row->target == Target::Object) {
    c.object = c.layer->FindObject(JsonFields::String(command, "name"));
    if (!c.object) return true;
  }
  row->run(c);
  return !c.endCall;
}
