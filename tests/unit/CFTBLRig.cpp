/*
 * Puts a CFTBL game on a test bench and keeps a list of the main videos it starts. SetUp writes
 * the asset tree, clears that list and builds a new game; Boot, Sound and Render then drive it,
 * while Pixel, Active and Int read back the outcome. Bank 0 sounds go straight to the game and end
 * in AfterPass, which runs Record, so a player started by the sound is noted before the test
 * continues.
 */
#include "tests/unit/CFTBLRig.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "generated/CFTBLFixtures.h"
#include "tests/unit/TestSupport.h"

namespace CFTBLTest {

namespace {

constexpr int kJpegQuality = 95;

void WriteJpg(const std::string& path, int w, int h, SDL_Color fill) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, fill.r, fill.g, fill.b));
  const int saved = IMG_SaveJPG(s, path.c_str(), kJpegQuality);
  SDL_FreeSurface(s);
  if (saved != 0) throw std::runtime_error("IMG_SaveJPG " + path);
}

}  // namespace

void Rig::SetUp() {
  RuleSetRig::SetUp();
  // A skip or fatal failure in the base SetUp only returns from that method, so it is checked here
  // before a game is built on a half-made bench.
  if (IsSkipped() || HasFatalFailure()) return;
  WriteAssets();
  PlayFor(kPlayerSeconds);
  recordedPid = 0;
  started.clear();
  game = std::make_unique<CFTBLGame>();
}

void Rig::TearDown() {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  RuleSetRig::TearDown();
}

// The tree stays in place from one case of a table to the next.
void Rig::WriteAssets() {
  if (assetsWritten) return;
  for (const char* folder : CFTBLFixtures::kVideoFolders) AddClip(folder);
  for (const CFTBLFixtures::Image& image : CFTBLFixtures::kImages) {
    const SDL_Color fill = {image.r, image.g, image.b, 255};
    if (!image.jpeg) {
      AddImage(image.path, image.w, image.h, fill);
      continue;
    }
    const std::string file = boot.File(std::string("assets/") + image.path);
    // IMG_SaveJPG does not create missing folders.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WriteJpg(file, image.w, image.h, fill);
  }
  assetsWritten = true;
}

SDL_Color Rig::Colour(const std::string& image) {
  for (const CFTBLFixtures::Image& fixture : CFTBLFixtures::kImages)
    if (image == fixture.path) return {fixture.r, fixture.g, fixture.b, 255};
  ADD_FAILURE() << "no fixture " << image;
  return {};
}

std::string Rig::Boot() {
  return TestSupport::Stdout([&] { game->Init(); });
}

void Rig::Sound(uint8_t sound, uint8_t bank) {
  if (bank != 0) {
    RuleSetRig::Sound(sound, bank);
    return;
  }
  game->OnSoundCommand(&sound, 1);
  AfterPass();
}

void Rig::Render() { DisplayManager::GetInstance()->Render(); }

SDL_Color Rig::Pixel(int x, int y) const { return screen->Pixel(x, y); }

void Rig::Record() {
  const pid_t pid = game->Players().MainPid();
  // The pid identifies a player: seeing the last recorded one again means the same video is still
  // running and must not be listed twice.
  if (pid <= 0 || pid == recordedPid) return;
  recordedPid = pid;
  const TestSupport::StandInPlayer::Run run = player.WaitFor(pid);
  // A failed ASSERT returns from Record, so back() below never meets an empty vector.
  ASSERT_FALSE(run.argv.empty()) << "player " << pid << " recorded no start";
  started.push_back(run.argv.back());
}

std::shared_ptr<GameObject> Rig::Object(CFTBLSceneObject which) const {
  return game->SceneObject(which);
}

bool Rig::Active(CFTBLSceneObject which) const {
  auto object = Object(which);
  return object && object->TryGet<bool>("active").value_or(false);
}

int Rig::Int(CFTBLSceneObject which, const char* key) const {
  auto object = Object(which);
  // EXPECT lets the method go on, hence the fallback value for a null object.
  EXPECT_TRUE(object) << kCFTBLScene[which].name;
  return object ? object->TryGet<int>(key).value_or(-99999) : -99999;
}

}  // namespace CFTBLTest
