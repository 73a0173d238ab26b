#pragma once

// A TZ machine on the bench: a private "/boot" with generated assets, the stand-in video
// player, a software screen with a fresh boot scene and the rule set on the settable clock.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/DisplayManager.h"
#include "display/GameObject.h"
#include "rules/wpc/tz/TZGame.h"
#include "tests/unit/TestSupport.h"

namespace TZTest {

struct Image {
  const char* path;
  int w, h;
  SDL_Color fill;
};

// Every image the scene loads; the sprite sheets hold their tiles.
inline const Image kImages[] = {
    {"loading.png", 1280, 390, {90, 90, 90, 255}},
    {"Modes/Spiral/spiral.png", 390, 390, {0, 0, 255, 255}},
    {"Modes/Attract/starbg.png", 64, 64, {10, 10, 60, 255}},
    {"Modes/Attract/sparkle.png", 128, 128, {255, 0, 255, 255}},
    {"Modes/Attract/comet.png", 160, 40, {0, 255, 255, 255}},
    {"Modes/Attract/tz-star.png", 20, 20, {255, 255, 0, 255}},
    {"Events/Gumball/shootgumball.png", 200, 100, {0, 160, 0, 255}},
    {"Events/Hitchhiker/hitchhiker-bg.png", 1280, 390, {120, 60, 0, 255}},
    {"Events/Hitchhiker/hitchhiker-text.png", 300, 80, {250, 250, 250, 255}},
    {"Events/Hitchhiker/hitchhiker-guy.png", 200, 390, {200, 100, 50, 255}},
    {"Modes/TownSqMadness/townsqmadness-fg.png", 1280, 100, {100, 0, 100, 255}},
    {"Modes/TownSqMadness/townsqmadness-bg.png", 1280, 390, {40, 0, 40, 255}},
    {"Modes/TownSqMadness/runningman.png", 917, 612, {200, 0, 0, 255}},
    {"Modes/TownSqMadness/woman_running.png", 512, 512, {0, 200, 0, 255}},
    {"Modes/TownSqMadness/woman_running_opposite.png", 512, 512, {0, 0, 200, 255}},
    {"Modes/TownSqMadness/haggar_running.png", 534, 99, {200, 200, 0, 255}},
    {"Modes/TownSqMadness/running_santa_opposite.png", 600, 600, {200, 0, 200, 255}},
    {"Modes/Greed/greed_fg.png", 1280, 402, {0, 120, 0, 255}},
    {"Modes/Greed/greed_bg.png", 1280, 390, {0, 40, 0, 255}},
    {"Modes/BattlePower/spiral_gray.png", 390, 390, {128, 128, 128, 255}},
    {"Modes/BattlePower/battle_power.png", 1280, 390, {255, 128, 0, 255}},
    {"Events/FiveMillion/five_million.png", 1280, 390, {255, 215, 0, 255}},
    {"Modes/SuperSlot/slot_face.png", 1280, 390, {150, 0, 0, 255}},
    {"Modes/SuperSlot/reel_strip.png", 1280, 1203, {0, 0, 150, 255}},
    {"Modes/SuperSlot/coin.png", 504, 84, {230, 180, 0, 255}},
    {"Modes/SuperSkill/superskill_awards.png", 1280, 390, {0, 100, 200, 255}},
    {"Events/Pops/50k.png", 250, 256, {255, 60, 60, 255}},
    {"Events/Ramp/star.png", 40, 40, {255, 255, 255, 255}},
};

// Every folder the rule set picks a video from; each holds one clip.
inline const char* const kVideoFolders[] = {
    "Modes/Attract",  "Events/Intro",  "Modes/ClockChaos", "Modes/ClockMillions",
    "Modes/Powerball", "Events/Ramp", "Events/Gumball",   "Events/Camera",
};

// The fixed clips.
inline const char* const kClips[] = {
    "Modes/Multiball/spacetravel-movingonly.mp4",
    "Modes/Multiball/jackpot.mp4",
    "Modes/BattlePower/explosion.mp4",
    "Modes/FastLock/return_to_your_homes.mp4",
    "Modes/FastLock/do_not_panic.mp4",
    "Modes/FastLock/its_only_pinball.mp4",
    "Modes/FastLock/taf_cousin_it.mp4",
    "tzintro-cgi-cropped-bw.mp4",
    "spacetravel-cropped.mp4",
};

inline const std::string kAssets = "/boot/assets/";

// The one clip of a folder in the generated tree.
inline std::string Clip(const std::string& folder) { return kAssets + folder + "/clip.mp4"; }

// Lines of a captured output that match the pattern, in order.
inline std::vector<std::string> Lines(const std::string& out, const std::string& pattern) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  const std::regex re(pattern);
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, re)) lines.push_back(line);
  return lines;
}

// The animation slots of an object that move this property.
inline std::vector<Animation> Slots(const GameObject& object, const std::string& key) {
  std::vector<Animation> found;
  for (int i = 0; i < GameObject::kSlotCount; ++i)
    if (object.Slot(i).lval == key) found.push_back(object.Slot(i));
  return found;
}

// One player start: its clip, whether it loops, its layer.
struct Played {
  std::string clip;
  bool loop;
  int layer;
  bool operator==(const Played& o) const {
    return clip == o.clip && loop == o.loop && layer == o.layer;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Played& p) {
  return os << p.clip << (p.loop ? " looping" : "") << " layer " << p.layer;
}

class Rig : public ::testing::Test {
 protected:
  static constexpr uint32_t kStartTick = 20000;

  // The process takes a mount namespace of its own once; each case mounts its tree over /boot.
  static bool PrivateMounts() {
    static const bool made = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                             mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
  }

  void SetUp() override {
    if (!PrivateMounts()) GTEST_SKIP() << "needs root for a private /boot (mount namespace)";
    BuildAssets();
    ASSERT_EQ(mount(boot.Path().c_str(), "/boot", nullptr, MS_BIND, nullptr), 0);
    bootMounted = true;
    screen = std::make_unique<TestSupport::SoftwareScreen>(1366, 768);
    DisplayManager::GetInstance()->SetSystemFontPath(TestSupport::DejaVuPath());
    DisplayManager::GetInstance()->Reset();
    setenv("FAKE_PLAYER_DIR", players.Path().c_str(), 1);
    PlayFor(0);
    BaseGame::SetVideoPlayer(std::string(PD_SOURCE_DIR) + "/tests/tools/fake_player.sh");
    Clock::Set(kStartTick);
    vantol = DisplayConfig::GetInstance()->vantol;
    game = std::make_unique<TZGame>();
  }

  void TearDown() override {
    if (game) {
      DisplayConfig::GetInstance()->vantol = vantol;
      std::set<pid_t> running = game->Players().PendingKills();
      running.insert({game->Players().MainPid(), game->Players().InterjectedPid()});
      for (pid_t pid : running)
        if (pid > 0) kill(pid, SIGKILL);
      // Every player has ended, and written its records, before the next case clears them.
      while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
      }
    }
    if (bootMounted) umount2("/boot", MNT_DETACH);
    bootMounted = false;
  }

  // A new machine for the next case of a table: fresh game, scene and records; the asset tree
  // stays as the last case left it.
  void Fresh() {
    TearDown();
    // A player's shell killed in its last step may leave its mv to finish the record after it.
    for (int i = 0; i < 200; i++) {
      std::error_code error;
      std::filesystem::remove_all(players.Path(), error);
      if (!error) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::filesystem::create_directories(players.Path());
    playersStarted = 0;
    SetUp();
  }

  void BuildAssets() {
    namespace fs = std::filesystem;
    if (assetsBuilt) return;
    assetsBuilt = true;
    for (const Image& image : kImages) {
      const std::string path = boot.File(std::string("assets/") + image.path);
      fs::create_directories(fs::path(path).parent_path());
      TestSupport::WritePng(path, image.w, image.h, image.fill);
    }
    for (const char* folder : kVideoFolders) WriteClip(std::string(folder) + "/clip.mp4");
    for (const char* clip : kClips) WriteClip(clip);
  }

  void WriteClip(const std::string& relative) {
    const std::string path = boot.File("assets/" + relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "clip";
  }

  // Players started from now on play that many seconds (0: they end at once).
  static void PlayFor(int seconds) {
    setenv("FAKE_PLAYER_SLEEP", std::to_string(seconds).c_str(), 1);
  }

  // Init with its output taken.
  std::string Boot() {
    testing::internal::CaptureStdout();
    game->Init();
    return testing::internal::GetCapturedStdout();
  }

  // One pass of the run loop at the current tick.
  void Pass() {
    DisplayManager::GetInstance()->Update(Clock::Now(), false);
    game->Update(Clock::Now());
  }

  // Passes every step ms until ms have gone by.
  void RunFor(uint32_t ms, uint32_t step = 10) {
    for (uint32_t t = 0; t < ms; t += step) {
      Clock::Advance(step);
      Pass();
    }
  }

  // The same with the output taken.
  std::string RunLog(uint32_t ms, uint32_t step = 10) {
    testing::internal::CaptureStdout();
    RunFor(ms, step);
    return testing::internal::GetCapturedStdout();
  }

  // One sound command from the bus: a sound of bank 0 is one byte, others are (bank, sound).
  void Sound(uint8_t sound, uint8_t bank) {
    const uint8_t bytes[2] = {bank == 0 ? sound : bank, sound};
    game->OnSoundCommand(bytes, bank == 0 ? 1 : 2);
  }

  std::string SoundLog(uint8_t sound, uint8_t bank) {
    testing::internal::CaptureStdout();
    Sound(sound, bank);
    return testing::internal::GetCapturedStdout();
  }

  // The main video ends by itself: its player is gone, and the next pass reaps it.
  void EndMainVideo() {
    const pid_t pid = game->Players().MainPid();
    ASSERT_GT(pid, 0);
    // Not before it has written its record.
    const std::string record = players.File(std::to_string(pid) + ".args");
    for (int i = 0; i < 1000 && !std::filesystem::exists(record); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(pid, SIGKILL);
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    Pass();
  }

  std::shared_ptr<GameObject> Object(TZObject object) const { return game->Object(object); }
  bool Active(TZObject object) const { return Object(object)->Get<bool>("active"); }
  int Int(TZObject object, const char* key) const { return Object(object)->Get<int>(key); }

  // Argument vectors of every player started so far, oldest first. Waits (bounded) for
  // playersStarted of them to have recorded theirs.
  std::vector<std::vector<std::string>> PlayerRuns() {
    namespace fs = std::filesystem;
    std::vector<pid_t> pids;
    for (int i = 0; i < 500; i++) {
      pids.clear();
      size_t parts = 0;
      for (const auto& entry : fs::directory_iterator(players.Path())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".args") pids.push_back(std::stoi(name));
        if (entry.path().extension() == ".part") parts++;
      }
      if (parts == 0 && pids.size() >= playersStarted) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::sort(pids.begin(), pids.end());
    std::vector<std::vector<std::string>> runs;
    for (pid_t pid : pids) {
      std::ifstream in(players.File(std::to_string(pid) + ".args"), std::ios::binary);
      std::vector<std::string> args;
      std::string arg;
      while (std::getline(in, arg, '\0')) args.push_back(arg);
      runs.push_back(args);
    }
    return runs;
  }

  // The clip, looping and layer of every player started so far, oldest first.
  std::vector<Played> Videos() {
    std::vector<Played> out;
    for (const auto& args : PlayerRuns()) {
      auto layer = std::find(args.begin(), args.end(), "--layer");
      const int number = layer != args.end() && layer + 1 != args.end() ? std::stoi(layer[1]) : -1;
      out.push_back({args.back(), std::find(args.begin(), args.end(), "--loop") != args.end(),
                     number});
    }
    return out;
  }

  size_t playersStarted = 0;
  TestSupport::TempDir boot;
  TestSupport::TempDir players;
  std::unique_ptr<TestSupport::SoftwareScreen> screen;
  std::unique_ptr<TZGame> game;
  bool vantol = false;
  bool bootMounted = false;
  bool assetsBuilt = false;
};

}  // namespace TZTest
