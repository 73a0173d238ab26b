/*
 * Drains the command queue within a time budget and runs commands through a table of handlers.
 * ProcessCommands pops a command; Execute finds its row by "cmd", looks up the layer and object
 * that the row asks for, and calls the handler with a RemoteCommand holding them. Failures come
 * back as exceptions and are caught per command, so one bad command does not stop those behind it.
 * A handler can end the call early through endCall, which travels back as Execute's false.
 */
#include "server/CommandDispatcher.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/JsonFields.h"
#include "server/CommandQueue.h"
#include "server/ObjectCommands.h"
#include "server/RemoteCommand.h"
#include "server/SceneCommands.h"
#include "server/SoundCommands.h"
#include "server/TextCommands.h"

namespace {
using json = nlohmann::json;

// What must exist for a command to act: nothing, the "layer", or the "name" on that layer.
enum class Target { None, Layer, Object };

struct CommandRow {
  const char* name;
  Target target;
  void (*run)(RemoteCommand&);
};

// The target column lets a handler use c.layer or c.object without a null check, so it must match
// what the handler dereferences. Names are compared exactly, and the first match wins.
const CommandRow kCommands[] = {
    {"echo", Target::None, SceneCommands::Echo},
    {"killClients", Target::None, SceneCommands::KillClients},
    {"reset", Target::None, SceneCommands::Reset},
    {"createLayer", Target::None, SceneCommands::CreateLayer},
    {"setLayerActive", Target::None, SceneCommands::SetLayerActive},
    {"removeLayer", Target::None, SceneCommands::RemoveLayer},
    {"createObject", Target::Layer, ObjectCommands::CreateObject},
    {"moveObject", Target::Object, SceneCommands::MoveObject},
    {"setActive", Target::Object, SceneCommands::SetActive},
    {"setText", Target::Object, TextCommands::SetText},
    {"setTextBlink", Target::Object, TextCommands::SetTextBlink},
    {"createTextObject", Target::Layer, TextCommands::CreateTextObject},
    {"setTextFont", Target::Object, TextCommands::SetTextFont},
    {"setTextShadow", Target::Object, TextCommands::SetTextShadow},
    {"setTextForeground", Target::Object, TextCommands::SetTextForeground},
    {"setTextBackground", Target::Object, TextCommands::SetTextBackground},
    {"createVideoObject", Target::Layer, ObjectCommands::CreateVideoObject},
    {"playVideo", Target::Object, ObjectCommands::PlayVideo},
    {"createImageObject", Target::Layer, ObjectCommands::CreateImageObject},
    {"removeObject", Target::Layer, SceneCommands::RemoveObject},
    {"loadFont", Target::None, TextCommands::LoadFont},
    {"unloadFont", Target::None, TextCommands::UnloadFont},
    {"loadSfx", Target::None, SoundCommands::LoadSfx},
    {"loadVoice", Target::None, SoundCommands::LoadVoice},
    {"loadMusic", Target::None, SoundCommands::LoadMusic},
    {"playSfx", Target::None, SoundCommands::PlaySfx},
    {"playMusic", Target::None, SoundCommands::PlayMusic},
    {"pauseMusic", Target::None, SoundCommands::PauseMusic},
    {"stopMusic", Target::None, SoundCommands::StopMusic},
    {"playVoice", Target::None, SoundCommands::PlayVoice},
    {"setLevels", Target::None, SoundCommands::SetLevels},
    {"createRectangle", Target::Layer, ObjectCommands::CreateRectangle},
    {"setRectangleColor", Target::Object, ObjectCommands::SetRectangleColor},
    {"tweenTo", Target::Object, SceneCommands::TweenTo},
    {"scaleTo", Target::Object, SceneCommands::ScaleTo},
    {"fadeTextTo", Target::Object, TextCommands::FadeTextTo},
    {"createSpriteSheet", Target::Layer, ObjectCommands::CreateSpriteSheet},
    {"playSpriteFromSheet", Target::Object, ObjectCommands::PlaySpriteFromSheet},
    {"setProperty", Target::Layer, SceneCommands::SetProperty},
    {"invoke", Target::Layer, SceneCommands::Invoke},
};

void ReportFailure(RemoteLog* log, const char* what) {
  RemoteLog::Report(log, std::string("Remote command failed: ") + what);
}
}  // namespace

CommandDispatcher::CommandDispatcher(BroadcastFn broadcast, const std::string& assetDir)
    : broadcast(std::move(broadcast)), assets(assetDir) {}

void CommandDispatcher::ProcessCommands(CommandQueue& queue, uint32_t budgetMs) {
  // A caller can shorten the budget but not stretch it: 3 stays 3, while 20 becomes 8.
  const uint32_t end = Clock::Now() + std::min(budgetMs, kBudgetMs);
  // At least one command runs, whatever the budget.
  for (size_t n = queue.Size(); n > 0; --n) {
    auto command = queue.Pop();
    if (!command) return;
    // The raw pointer stays valid in the catch blocks below because command, declared outside the
    // try, keeps the shared log alive.
    RemoteLog* log = command->log.get();
    try {
      // The command has left the queue by now, so it is not run again; the ones behind it stay
      // queued.
      if (!Execute(command->value, log)) return;
    } catch (const std::exception& e) {
      ReportFailure(log, e.what());
    } catch (const char* e) {
      ReportFailure(log, e);
    } catch (const std::string& e) {
      // AssetFolder::Resolve throws a plain std::string, which the std::exception handler would
      // not catch. An exception of a type not listed here would leave the loop.
      ReportFailure(log, e.c_str());
    }
    // The clock is read after the command, so a slow one can overrun the budget but is not cut
    // short.
    if (Clock::Reached(Clock::Now(), end)) return;
  }
}

bool CommandDispatcher::Execute(const json& command, RemoteLog* log) {
  // dump() throws on strings that are not UTF-8, so such a command is reported as failed before it
  // can act.
  printf("%s\n", command.dump().c_str());
  if (!command.is_object()) {
    RemoteLog::Report(log, "Remote command skipped: not a JSON object");
    return true;
  }
  // An object without "cmd" is ignored without a log line, as is an unknown name below; true lets
  // the next command run.
  if (!command.contains("cmd")) return true;
  std::string name = JsonFields::String(command, "cmd");
  auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                          [&](const CommandRow& r) { return name == r.name; });
  if (row == std::end(kCommands)) return true;

  RemoteCommand c(command, *this, log);
  // Looked up whatever the row's target is, so handlers marked None also get the layer when the
  // command names one.
  if (c.Has("layer")) c.layer = DisplayManager::GetInstance()->GetLayer(c.String("layer"));
  if (row->target != Target::None && !c.layer) return true;
  if (row->target == Target::Object) {
    c.object = c.layer->FindObject(c.String("name"));
    if (!c.object) return true;
  }
  row->run(c);
  return !c.endCall;
}
