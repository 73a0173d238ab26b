// Cost of one pass of the TZ attract scene (the rule set's update with its 150 drifting stars,
// DisplayManager::Update and Render over the 227 objects) against a bare SDL loop that draws the
// same textures at the same places, on a 1366 x 768 software renderer. The rule set loads its
// files from /boot/assets, so the run takes a private mount namespace (root).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/PassBench.h"
#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/ImageObject.h"
#include "display/RectangleObject.h"
#include "display/RenderTarget.h"
#include "display/SpriteSheet.h"
#include "display/SpriteTextureCache.h"
#include "rules/wpc/tz/TZGame.h"

namespace {
constexpr int kScreenW = 1366, kScreenH = 768;
constexpr int kRounds = 25;
constexpr int kPassesPerRound = 20;
// The manual clock moves this far in each scene pass, so the animation covers the same ground
// however long a pass really takes.
constexpr uint32_t kPassMs = 33;
constexpr double kAllowedRatio = 1.5;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint8_t kImageAlpha = 230;

struct File {
  const char* path;
  int w, h;
};

// Every image the scene loads, at sizes like the machine's.
const File kFiles[] = {
    {"loading.png", 1280, 390},
    {"Modes/Spiral/spiral.png", 390, 390},
    {"Modes/Attract/starbg.png", 1280, 390},
    {"Modes/Attract/sparkle.png", 128, 128},
    {"Modes/Attract/comet.png", 160, 40},
    {"Modes/Attract/tz-star.png", 20, 20},
    {"Events/Gumball/shootgumball.png", 1030, 220},
    {"Events/Hitchhiker/hitchhiker-bg.png", 1280, 390},
    {"Events/Hitchhiker/hitchhiker-text.png", 800, 182},
    {"Events/Hitchhiker/hitchhiker-guy.png", 207, 390},
    {"Modes/TownSqMadness/townsqmadness-fg.png", 1280, 390},
    {"Modes/TownSqMadness/townsqmadness-bg.png", 1280, 390},
    {"Modes/TownSqMadness/runningman.png", 917, 612},
    {"Modes/TownSqMadness/woman_running.png", 512, 512},
    {"Modes/TownSqMadness/woman_running_opposite.png", 512, 512},
    {"Modes/TownSqMadness/haggar_running.png", 534, 99},
    {"Modes/TownSqMadness/running_santa_opposite.png", 600, 600},
    {"Modes/Greed/greed_fg.png", 1280, 402},
    {"Modes/Greed/greed_bg.png", 1280, 390},
    {"Modes/BattlePower/spiral_gray.png", 1280, 1280},
    {"Modes/BattlePower/battle_power.png", 1280, 390},
    {"Events/FiveMillion/five_million.png", 1280, 390},
    {"Modes/SuperSlot/slot_face.png", 1280, 390},
    {"Modes/SuperSlot/reel_strip.png", 1280, 1203},
    {"Modes/SuperSlot/coin.png", 504, 84},
    {"Modes/SuperSkill/superskill_awards.png", 1280, 390},
    {"Events/Pops/50k.png", 250, 256},
    {"Events/Ramp/star.png", 40, 40},
};

// What one drawn object of the scene puts on the screen.
struct Draw {
  // Borrowed from the image object or the texture cache; nothing here destroys it.
  SDL_Texture* texture;  // null: a filled rectangle
  // Read only when wholeTexture is false, which is the case for sprite sheet frames.
  SDL_Rect src;
  bool wholeTexture;
  SDL_Rect dst;
  double angle;
  // A rectangle uses all four channels; a textured draw uses only the alpha, as its alpha
  // modulation.
  SDL_Color colour;
};

// The cast cuts the fraction off: 207 at scale 0.5 gives 103, not 104.
int Scaled(int size, float scale) { return static_cast<int>(static_cast<float>(size) * scale); }

// The active objects of the boot scene in drawing order, as they stand now.
std::vector<Draw> Snapshot() {
  // Objects that are inactive, have no texture yet or are sheets not playing are left out, and so
  // is any type other than the three tested. The list can therefore be shorter than the layer's
  // object count.
  std::vector<Draw> draws;
  auto layer = DisplayManager::GetInstance()->GetLayer(DisplayManager::kBootScene);
  for (const auto& object : layer->RenderList()) {
    if (!object->Get<bool>("active")) continue;
    const int x = object->Get<int>("x"), y = object->Get<int>("y");
    const uint8_t a = static_cast<uint8_t>(object->Get<int>("a"));
    if (auto* image = dynamic_cast<ImageObject*>(object.get())) {
      if (!image->Texture()) continue;
      draws.push_back({image->Texture(), {}, true,
                       {x, y, Scaled(object->Get<int>("w"), object->Get<float>("scaleX")),
                        Scaled(object->Get<int>("h"), object->Get<float>("scaleY"))},
                       static_cast<double>(object->Get<int>("angle")), {0, 0, 0, a}});
    } else if (auto* sheet = dynamic_cast<SpriteSheet*>(object.get())) {
      if (!sheet->Get<bool>("playing")) continue;
      const int tw = object->Get<int>("tileWidth"), th = object->Get<int>("tileHeight");
      // The frame number becomes a cell of the sheet, column by remainder and row by division:
      // with 5 tiles per row, frame 7 is column 2, row 1, so the source starts at (2 * tw, th).
      const int frame = object->Get<int>("currentFrame"), row = object->Get<int>("tilesPerRow");
      draws.push_back({SpriteTextureCache::GetInstance()->Find(object->Get<std::string>("filePath")),
                       {frame % row * tw, frame / row * th, tw, th}, false, {x, y, tw, th},
                       object->Get<double>("angle"), {0, 0, 0, a}});
    } else if (dynamic_cast<RectangleObject*>(object.get())) {
      draws.push_back({nullptr, {}, true, {x, y, object->Get<int>("w"), object->Get<int>("h")}, 0,
                       {static_cast<uint8_t>(object->Get<int>("r")),
                        static_cast<uint8_t>(object->Get<int>("g")),
                        static_cast<uint8_t>(object->Get<int>("b")), a}});
    }
  }
  return draws;
}

// Replays the snapshot with SDL calls alone, without property reads, type tests or cache lookups,
// which makes it the baseline for the scene pass.
void BarePass(SDL_Renderer* renderer, const std::vector<Draw>& draws) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  // Set again in each pass because SDL_RenderClear fills with the current draw colour, and a
  // rectangle drawn in the last pass would have left its own.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderClear(renderer);
  for (const Draw& d : draws) {
    if (!d.texture) {
      SDL_SetRenderDrawColor(renderer, d.colour.r, d.colour.g, d.colour.b, d.colour.a);
      SDL_RenderFillRect(renderer, &d.dst);
      continue;
    }
    // Blend mode and alpha modulation stay with the texture, and draws that share one may differ
    // in alpha, so both are set before each copy.
    SDL_SetTextureBlendMode(d.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(d.texture, d.colour.a);
    // A null source means the whole texture, and the null centre makes SDL rotate about the middle
    // of dst.
    SDL_RenderCopyEx(renderer, d.texture, d.wholeTexture ? nullptr : &d.src, &d.dst, d.angle,
                     nullptr, RenderTarget::kFlip);
  }
  SDL_RenderPresent(renderer);
}

// The steps depend on their order, and the && chain stops at the first that fails. The new
// namespace comes first, then its mounts are made private, since a shared mount would pass the
// bind on /boot back to the rest of the system. The tree's "assets" directory then appears as
// /boot/assets.
bool PrivateBoot(const std::string& tree) {
  return geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(tree.c_str(), "/boot", nullptr, MS_BIND, nullptr) == 0;
}
}  // namespace

// Exits with 0 when the ratio is within the limit, 2 when it is above, and 1 when the set-up
// fails.
int main() {
  // The last argument 0 keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0 || !(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) ||
      TTF_Init() < 0) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = PassBench::SoftwareRenderer(kScreenW, kScreenH);
  if (!renderer) return 1;
  DisplayManager::GetInstance()->SetRenderer(renderer);

  char tmpl[] = "/tmp/tzpasscost.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string tree = tmpl;
  // Counts up per file, so the 28 images get the seeds 1 to 28.
  int seed = 1;
  for (const File& file : kFiles)
    PassBench::WriteImage(tree + "/assets/" + file.path, file.w, file.h, seed++, kImageAlpha);
  if (!PrivateBoot(tree)) {
    fprintf(stderr, "The TZ scene loads from /boot/assets: run as root (a private mount)\n");
    std::filesystem::remove_all(tree);
    return 1;
  }

  DisplayManager::GetInstance()->SetSystemFontPath(kFont);
  DisplayManager::GetInstance()->Reset();
  // Switches the clock to manual before the rule set exists; without it the Advance in each pass
  // would not show in Clock::Now().
  Clock::Set(1000);
  auto* game = new TZGame();
  // The scene is built quietly; the rule set's lines are not what is measured.
  FILE* out = fdopen(dup(STDOUT_FILENO), "w");
  // The duplicate made above still leads to the original standard output, so the result can be
  // printed after stdout itself goes to /dev/null.
  if (!out || !freopen("/dev/null", "w", stdout)) return 1;
  game->Init();

  // The clock moves first, so the display update and the rule set see the same time, and rendering
  // comes last to show what both changed.
  auto scenePass = [&] {
    Clock::Advance(kPassMs);
    DisplayManager::GetInstance()->Update(Clock::Now(), false);
    game->Update(Clock::Now());
    DisplayManager::GetInstance()->Render();
  };
  // Sixty passes of 33 ms bring the scene 1980 ms on, to clock value 2980, before its draws are
  // recorded.
  for (int i = 0; i < 60; ++i) scenePass();
  // Taken once: the scene keeps moving during the measured rounds while the bare loop repeats
  // these same draws.
  const std::vector<Draw> draws = Snapshot();
  for (int i = 0; i < 5; ++i) BarePass(renderer, draws);
  const PassBench::PassTimes times = PassBench::PairedRounds(
      kRounds, kPassesPerRound, scenePass, [&] { BarePass(renderer, draws); });
  // A scene pass of 1200 us against a bare one of 1000 us gives 1.2 and passes; 1600 us gives 1.6
  // and exits with 2.
  const double s = times.scene, b = times.bare, ratio = s / b;
  const size_t objects =
      DisplayManager::GetInstance()->GetLayer(DisplayManager::kBootScene)->Objects().size();
  fprintf(out, "TZ scene: %zu objects, %zu drawn; scene %.1f us/pass, bare SDL %.1f us/pass, "
          "ratio %.3f (at most %.1f)\n", objects, draws.size(), s, b, ratio, kAllowedRatio);
  fflush(out);
  // MNT_DETACH lets the unmount go through even while a file under /boot is still open.
  umount2("/boot", MNT_DETACH);
  std::filesystem::remove_all(tree);
  return ratio <= kAllowedRatio ? 0 : 2;
}
