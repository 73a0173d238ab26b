// Feeds arbitrary bytes to the remote command path: the connection's line framing, the parse
// into the command queue, and the dispatcher running every command against a scene drawn by a
// software renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/FontRegistry.h"
#include "server/AVSession.h"
#include "server/CommandDispatcher.h"
#include "server/CommandQueue.h"
#include "server/LineFramer.h"

namespace {
// The corpus names files in this folder.
const char* kAssets = "/tmp/pd-fuzz-assets";
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

CommandDispatcher* dispatcher = nullptr;
size_t broadcastBytes = 0;

void MakeAssets() {
  mkdir(kAssets, 0755);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA8888);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 10, 10, 255));
  IMG_SavePNG(s, (std::string(kAssets) + "/a.png").c_str());
  SDL_FreeSurface(s);
  std::ifstream in(kFont, std::ios::binary);
  std::ofstream out(std::string(kAssets) + "/f.ttf", std::ios::binary);
  out << in.rdbuf();
}

// Fonts loaded by one input are dropped before the next, so memory stays bounded.
void DropLoadedFonts() {
  FontRegistry* fonts = FontRegistry::GetInstance();
  std::vector<std::string> keys;
  for (const auto& [key, font] : fonts->Fonts())
    if (key.rfind("system", 0) != 0) keys.push_back(key);
  for (const auto& key : keys) fonts->Remove(key);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, SDL_PIXELFORMAT_RGBA8888);
  DisplayManager* display = DisplayManager::GetInstance();
  display->SetRenderer(SDL_CreateSoftwareRenderer(surface));
  display->SetSystemFontPath(kFont);
  MakeAssets();
  Clock::Set(1);
  dispatcher = new CommandDispatcher(
      [](const nlohmann::json& v) { broadcastBytes += v.dump().size(); }, kAssets);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DisplayManager* display = DisplayManager::GetInstance();
  display->Reset();
  // The input arrives in two reads split at its first byte's value, as a socket may deliver it.
  LineFramer framer(AVSession::kMaxLine);
  CommandQueue queue;
  size_t cut = size ? data[0] % (size + 1) : 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  framer.Append(bytes, cut);
  while (auto line = framer.NextLine()) queue.PushLine(*line);
  framer.Append(bytes + cut, size - cut);
  framer.Append("\r\n", 2);
  while (auto line = framer.NextLine()) queue.PushLine(*line);
  if (framer.Overflowed()) __builtin_trap();
  // A createTextObject without "font" ends a call; later calls run the rest.
  const size_t queued = queue.Size();
  for (size_t calls = 0; queue.Size() > 0 && calls <= queued; ++calls) {
    dispatcher->ProcessCommands(queue);
    Clock::Advance(20);
    display->Update(Clock::Now(), false);
    display->Render();
  }
  if (queue.Size() > 0) __builtin_trap();
  DropLoadedFonts();
  return 0;
}
