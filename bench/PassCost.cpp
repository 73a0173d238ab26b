// Cost of one scene pass (DisplayManager::Update + Render) against a bare SDL loop that draws
// the same textures at the same places, on a 1366 x 768 software renderer.
#include <SDL.h>
#include <SDL_image.h>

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

namespace {
constexpr int kScreenW = 1366, kScreenH = 768;
constexpr int kCounts[] = {10, 100, 300, 1000};
constexpr int kRounds = 25;
constexpr int kPassesPerRound = 10;

struct Sprite {
  SDL_Texture* texture;
  SDL_Rect rect;
};

// The largest width, 96, and height, 64, are what BuildScene keeps free at the right and bottom
// edges, so every image fits on the screen.
const SDL_Point kSizes[] = {{32, 32}, {64, 48}, {48, 64}, {96, 32}};
constexpr uint8_t kImageAlpha = 220;

// Adds n images spread over the screen to a fresh layer; returns what a bare loop draws, in the
// scene's drawing order.
std::vector<Sprite> BuildScene(int n, const std::vector<std::string>& files) {
  auto layer = DisplayManager::GetInstance()->CreateLayer("scene" + std::to_string(n), n);
  for (int i = 0; i < n; ++i) {
    // Fixed strides that wrap: image 20 lands at 1940 % 1270 = 670 and 1060 % 704 = 356. The same
    // n gives the same positions in every run.
    int x = (i * 97) % (kScreenW - 96), y = (i * 53) % (kScreenH - 64);
    layer->AddObject(std::make_shared<ImageObject>("img" + std::to_string(i), x, y, i % 7, true,
                                                   files[static_cast<size_t>(i) % files.size()]));
  }
  std::vector<Sprite> sprites;
  for (auto& object : layer->RenderList()) {
    auto* image = static_cast<ImageObject*>(object.get());
    // The texture is borrowed from the image, so the list is usable only as long as the image
    // keeps it.
    sprites.push_back({image->Texture(),
                       {image->Get<int>("x"), image->Get<int>("y"), image->Get<int>("w"),
                        image->Get<int>("h")}});
  }
  return sprites;
}

void BarePass(SDL_Renderer* renderer, const std::vector<Sprite>& sprites) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderClear(renderer);
  for (const Sprite& s : sprites)
    SDL_RenderCopy(renderer, s.texture, nullptr, &s.rect);
  SDL_RenderPresent(renderer);
}

void ScenePass(uint32_t ticks) {
  DisplayManager::GetInstance()->Update(ticks, false);
  DisplayManager::GetInstance()->Render();
}
}  // namespace

int main() {
  // The last argument, 0, leaves a driver already set in the environment in place.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || !(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG)) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = PassBench::SoftwareRenderer(kScreenW, kScreenH);
  if (!renderer) return 1;
  DisplayManager::GetInstance()->SetRenderer(renderer);

  char tmpl[] = "/tmp/passcost.XXXXXX";
  // mkdtemp fills in the X characters within tmpl, so from here on tmpl is the name of the new
  // folder.
  if (!mkdtemp(tmpl)) return 1;
  std::vector<std::string> files;
  for (size_t k = 0; k < std::size(kSizes); ++k) {
    files.push_back(std::string(tmpl) + "/img" + std::to_string(k) + ".png");
    PassBench::WriteImage(files.back(), kSizes[k].x, kSizes[k].y, static_cast<int>(k) + 1,
                          kImageAlpha);
  }

  Clock::Set(1000);
  std::shared_ptr<Layer> previous;
  for (int n : kCounts) {
    std::vector<Sprite> sprites = BuildScene(n, files);
    // The earlier layer is switched off so that its images do not add to the cost: with it on, the
    // N=100 figure would cover 110 images.
    if (previous) previous->Set("active", false);
    previous = DisplayManager::GetInstance()->GetLayer("scene" + std::to_string(n));
    // Read once and reused, so every pass of this count gets the same tick.
    uint32_t ticks = Clock::Now();
    // Five untimed passes of each kind come first, so that first-use costs stay out of the rounds.
    for (int i = 0; i < 5; ++i) {
      ScenePass(ticks);
      BarePass(renderer, sprites);
    }
    // 25 rounds of 10 passes time 250 passes of each kind, but only the quickest round's average
    // is reported.
    const PassBench::PassTimes times = PassBench::PairedRounds(
        kRounds, kPassesPerRound, [&] { ScenePass(ticks); }, [&] { BarePass(renderer, sprites); });
    double s = times.scene, b = times.bare;
    printf("N=%4d  scene %9.1f us/pass  bare SDL %9.1f us/pass  ratio %.3f\n", n, s, b, s / b);
    fflush(stdout);
  }
  std::filesystem::remove_all(tmpl);
  return 0;
}
