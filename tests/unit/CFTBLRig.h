#pragma once

// The CFTBL rule set on the bench: a private "/boot" with a generated asset tree (PNG and JPEG
// images of one colour each, one clip in every video folder), a 1024 x 768 software screen with
// a fresh "bootscene", the stand-in video player, and the settable clock.

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/DisplayManager.h"
#include "display/Layer.h"
#include "rules/wpc/cftbl/CFTBLGame.h"
#include "tests/unit/TestSupport.h"

namespace CFTBLTest {

struct ImageFixture {
  const char* path;
  int w, h;
  SDL_Color colour;
  bool jpeg;
};

// Every image the scene loads, each of one colour.
inline const ImageFixture kImages[] = {
    {"loading.png", 1024, 768, {10, 20, 200, 255}, false},
    {"vantol-grid.png", 1024, 768, {0, 90, 0, 255}, false},
    {"Events/Slings/bubbles_left.png", 350, 300, {0, 150, 250, 255}, false},
    {"Events/Slings/bubbles_right.png", 350, 300, {250, 150, 0, 255}, false},
    {"Events/Whirlpool/whirlpool.jpg", 800, 800, {200, 30, 30, 255}, true},
    {"Events/Kiss/kiss-k.png", 200, 120, {255, 255, 0, 255}, false},
    {"Events/Kiss/kiss-i.png", 200, 120, {0, 255, 255, 255}, false},
    {"Events/Kiss/kiss-s.png", 200, 120, {255, 0, 255, 255}, false},
    {"Events/Kiss/kiss_gradient_bg.jpg", 1024, 768, {60, 0, 120, 255}, true},
    {"Events/Kiss/heart-overlay.png", 300, 200, {250, 100, 150, 255}, false},
};

// Every folder the rule set picks a video from.
inline const char* const kVideoFolders[] = {
    "Modes/SnackBar",      "Modes/Multiball",        "Modes/MoveYourCar",
    "Modes/Attract",       "Events/SnackBarOpen",    "Events/ShootLeftRamp",
    "Events/ShootRightRamp", "Events/FILM",          "Events/KissComplete",
    "Events/Jackpot",      "Events/CreatureFound",
};

inline SDL_Color Colour(const char* image) {
  for (const ImageFixture& fixture : kImages)
    if (std::string(fixture.path) == image) return fixture.colour;
  ADD_FAILURE() << "no fixture " << image;
  return {};
}

// The one clip of a folder in the generated tree.
inline std::string Clip(const std::string& folder) { return "/boot/assets/" + folder + "/clip.mp4"; }

inline void WriteJpg(const std::string& path, int w, int h, SDL_Color fill) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, fill.r, fill.g, fill.b));
  const int saved = IMG_SaveJPG(s, path.c_str(), 95);
  SDL_FreeSurface(s);
  if (saved != 0) throw std::runtime_error("IMG_SaveJPG " + path);
}

class Rig : public ::testing::Test {
 protected:
  static constexpr uint32_t kStartTick = 20000;
  // Players play this long unless a test says otherwise, so a video runs until it is stopped.
  static constexpr int kPlayerSeconds = 600;

  void SetUp() override {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "needs root for a private /boot (mount namespace)";
    screen = std::make_unique<TestSupport::SoftwareScreen>(1024, 768);
    ASSERT_EQ(mount(AssetTree().Path().c_str(), "/boot", nullptr, MS_BIND, nullptr), 0);
    bootMounted = true;
    DisplayManager::GetInstance()->SetSystemFontPath(TestSupport::DejaVuPath());
    DisplayManager::GetInstance()->Reset();
    setenv("FAKE_PLAYER_DIR", players.Path().c_str(), 1);
    PlayFor(kPlayerSeconds);
    BaseGame::SetVideoPlayer(std::string(PD_SOURCE_DIR) + "/tests/tools/fake_player.sh");
    Clock::Set(kStartTick);
    game = std::make_unique<CFTBLGame>();
  }

  void TearDown() override {
    DisplayConfig::GetInstance()->show_grid = false;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (!game) return;
    std::set<pid_t> running = game->Players().PendingKills();
    running.insert(game->Players().MainPid());
    for (pid_t pid : running)
      if (pid > 0) kill(pid, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    game.reset();
    DisplayManager::GetInstance()->Reset();
    // The next test of this process mounts its own tree there.
    if (bootMounted) umount2("/boot", MNT_DETACH);
    bootMounted = false;
  }

  // A new machine for the next case of a table: fresh game, scene and records.
  void Fresh() {
    TearDown();
    std::filesystem::remove_all(players.Path());
    std::filesystem::create_directories(players.Path());
    trackedPid = 0;
    started.clear();
    SetUp();
  }

  // Init's standard output.
  std::string Boot() {
    testing::internal::CaptureStdout();
    game->Init();
    return testing::internal::GetCapturedStdout();
  }

  // One pass of the run loop at the current tick.
  void Pass() {
    DisplayManager::GetInstance()->Update(Clock::Now(), false);
    game->Update(Clock::Now());
    Record();
  }

  // Passes every step ms until ms have gone by.
  void RunFor(uint32_t ms, uint32_t step = 10) {
    for (uint32_t t = 0; t < ms; t += step) {
      Clock::Advance(step);
      Pass();
    }
  }

  // Passes until the clock shows the tick.
  void RunUntil(uint32_t tick, uint32_t step = 10) {
    while (static_cast<int32_t>(tick - Clock::Now()) > 0) {
      Clock::Advance(std::min(step, tick - Clock::Now()));
      Pass();
    }
  }

  // One sound command from the bus: a single byte for bank 0, else the bank byte first.
  void Sound(uint8_t sound, uint8_t bank = 0) {
    const uint8_t bytes[2] = {bank == 0 ? sound : bank, sound};
    game->OnSoundCommand(bytes, bank == 0 ? 1 : 2);
    Record();
  }

  // Standard output of one sound command.
  std::string SoundLog(uint8_t sound, uint8_t bank = 0) {
    testing::internal::CaptureStdout();
    Sound(sound, bank);
    return testing::internal::GetCapturedStdout();
  }

  void Render() { DisplayManager::GetInstance()->Render(); }

  SDL_Color Pixel(int x, int y) const { return screen->Pixel(x, y); }

  // Players started from now on play that many seconds (0: they end at once).
  static void PlayFor(int seconds) { setenv("FAKE_PLAYER_SLEEP", std::to_string(seconds).c_str(), 1); }

  // The main player ends by itself; the game notices it in its next pass.
  void EndVideo() {
    const pid_t pid = game->Players().MainPid();
    ASSERT_GT(pid, 0) << "no video plays";
    kill(pid, SIGKILL);
    siginfo_t info;
    while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }

  // Clips of the main players started so far, oldest first, each seen by the stand-in.
  const std::vector<std::string>& Started() const { return started; }

  // Takes note of a main player the game started outside a pass or a sound command. A new one
  // is waited for until it has recorded its start, so a stop that follows cannot end it unseen.
  void Record() {
    const pid_t pid = game->Players().MainPid();
    if (pid <= 0 || pid == trackedPid) return;
    trackedPid = pid;
    const std::string record = players.File(std::to_string(pid) + ".args");
    for (int i = 0; i < 1000 && !std::filesystem::exists(record); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(record, std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    ASSERT_FALSE(args.empty()) << "player " << pid << " recorded no start";
    started.push_back(args.back());
  }

  std::shared_ptr<GameObject> Object(CFTBLSceneObject which) const {
    return game->SceneObject(which);
  }
  bool Active(CFTBLSceneObject which) const {
    auto object = Object(which);
    return object && object->TryGet<bool>("active").value_or(false);
  }
  int Int(CFTBLSceneObject which, const char* key) const {
    auto object = Object(which);
    EXPECT_TRUE(object) << kCFTBLScene[which].name;
    return object ? object->TryGet<int>(key).value_or(-99999) : -99999;
  }
  bool Pending(const std::string& action) const { return game->actions.count(action) > 0; }
  uint32_t Due(const std::string& action) const {
    auto it = game->actions.find(action);
    EXPECT_NE(it, game->actions.end()) << action;
    return it == game->actions.end() ? 0 : it->second.due;
  }

  TestSupport::TempDir players;
  std::unique_ptr<TestSupport::SoftwareScreen> screen;
  std::unique_ptr<CFTBLGame> game;

 private:
  // The tree that "/boot" shows, written once for every test of the process; nothing changes it.
  static const TestSupport::TempDir& AssetTree() {
    static const TestSupport::TempDir tree;
    static const bool built = (BuildAssets(tree), true);
    (void)built;
    return tree;
  }

  static void BuildAssets(const TestSupport::TempDir& boot) {
    namespace fs = std::filesystem;
    for (const char* folder : kVideoFolders) {
      fs::create_directories(boot.File(std::string("assets/") + folder));
      std::ofstream(boot.File(std::string("assets/") + folder + "/clip.mp4")) << "clip";
    }
    for (const ImageFixture& image : kImages) {
      const std::string path = boot.File(std::string("assets/") + image.path);
      fs::create_directories(fs::path(path).parent_path());
      if (image.jpeg)
        WriteJpg(path, image.w, image.h, image.colour);
      else
        TestSupport::WritePng(path, image.w, image.h, image.colour);
    }
  }

  bool bootMounted = false;
  pid_t trackedPid = 0;
  std::vector<std::string> started;
};

}  // namespace CFTBLTest
