#include "tests/unit/RuleSetRig.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/Layer.h"
#include "game/BaseGame.h"
#include "tests/unit/TestSupport.h"

namespace TestSupport {

namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr const char* kBoot = "/boot";
constexpr const char* kClipName = "clip.mp4";
constexpr const char* kInterjectedLayer = "900";

// The process gets a mount namespace of its own once; each test binds its tree over "/boot"
// in it and takes it away again.
bool PrivateMounts() {
  // The order matters: the namespace is split off first, then every mount in it is made private,
  // as a bind could otherwise propagate to the rest of the system. The static keeps the first
  // outcome, so a failure is not retried and the later tests skip as well.
  static const bool made = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                           mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return made;
}

}  // namespace

void RuleSetRig::SetUp() {
  if (!PrivateMounts()) GTEST_SKIP() << "needs root for a private /boot (mount namespace)";
  ASSERT_EQ(mount(boot.Path().c_str(), kBoot, nullptr, MS_BIND, nullptr), 0);
  bootMounted = true;
  config = std::make_unique<KeptConfig>();
  // The earlier screen goes first, so the new one finds the fonts as the test did.
  screen.reset();
  screen = std::make_unique<SoftwareScreen>(kScreenWidth, kScreenHeight);
  DisplayManager::GetInstance()->SetSystemFontPath(DejaVuPath());
  DisplayManager::GetInstance()->Reset();
  player.Clear();
  player.PlayFor(0);
  playersStarted = 0;
  Clock::Set(kStartTick);
}

void RuleSetRig::TearDown() {
  // Every player has ended, and written its record, before the next case clears them.
  player.EndAll();
  // Nothing may point at a game that is gone.
  BaseGame::SetInstance(nullptr);
  config.reset();
  // MNT_DETACH takes the tree out of sight even if something still holds a file in it. The flag
  // makes a second TearDown harmless, which Fresh and tests that call TearDown themselves rely on.
  if (bootMounted) umount2(kBoot, MNT_DETACH);
  bootMounted = false;
}

// Both calls are virtual, so the SetUp of the derived rig runs too, writing its assets again and
// making its new game.
void RuleSetRig::Fresh() {
  TearDown();
  SetUp();
}

void RuleSetRig::AddClip(const std::string& folder) {
  boot.Write("assets/" + folder + "/" + kClipName, "clip");
}

void RuleSetRig::AddImage(const std::string& path, int w, int h, SDL_Color fill) {
  const std::string file = boot.File("assets/" + path);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  WritePng(file, w, h, fill);
}

std::string RuleSetRig::Clip(const std::string& folder) {
  return BaseGame::AssetPath(folder + "/" + kClipName);
}

void RuleSetRig::Pass() {
  DisplayManager::GetInstance()->Update(Clock::Now(), false);
  Game().Update(Clock::Now());
  AfterPass();
}

void RuleSetRig::RunFor(uint32_t ms, uint32_t step) {
  // Time goes by in whole steps, so a length that is no multiple of step is rounded up: 50 ms in
  // steps of 20 advances the clock by 60.
  for (uint32_t t = 0; t < ms; t += step) {
    Clock::Advance(step);
    Pass();
  }
}

void RuleSetRig::RunUntil(uint32_t tick, uint32_t step) {
  // The signed difference keeps the comparison right when the tick counter wraps between now and
  // the target. A target already reached makes no pass at all.
  while (static_cast<int32_t>(tick - Clock::Now()) > 0) {
    const uint32_t left = tick - Clock::Now();
    Clock::Advance(left < step ? left : step);
    Pass();
  }
}

void RuleSetRig::Sound(uint8_t sound, uint8_t bank) {
  const uint8_t bytes[] = {bank, sound};
  Game().OnSoundCommand(bytes, 2);
  AfterPass();
}

std::string RuleSetRig::SoundLog(uint8_t sound, uint8_t bank) {
  return Stdout([&] { Sound(sound, bank); });
}

std::vector<std::vector<std::string>> RuleSetRig::PlayerRuns() {
  std::vector<std::vector<std::string>> runs;
  for (const StandInPlayer::Run& run : player.WaitForRuns(playersStarted)) runs.push_back(run.argv);
  return runs;
}

std::vector<std::string> RuleSetRig::InterjectedClips() {
  std::vector<std::string> clips;
  for (const auto& args : PlayerRuns()) {
    // The layer is the argument after "--layer"; the second test keeps a trailing "--layer" from
    // being read past the end. The clip is the last argument.
    auto layer = std::find(args.begin(), args.end(), "--layer");
    if (layer != args.end() && layer + 1 != args.end() && layer[1] == kInterjectedLayer)
      clips.push_back(args.back());
  }
  return clips;
}

void RuleSetRig::FinishInterjected() {
  // Gives up after 500 tries of 5 ms, about 2.5 seconds, and the check below then fails the test.
  for (int i = 0; i < 500 && Game().interjectedPlaying; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Game().Update(Clock::Now());
  }
  ASSERT_FALSE(Game().interjectedPlaying);
}

// Waits for the player's start record before the kill, as a player killed earlier would leave none
// for PlayerRuns to find. WNOWAIT then waits for the death without collecting the status, which
// stays there for the game to reap. A wait cut short by a signal is repeated.
void RuleSetRig::EndMainPlayer() {
  const pid_t pid = Game().Players().MainPid();
  ASSERT_GT(pid, 0) << "no video plays";
  ASSERT_EQ(player.WaitFor(pid).pid, pid) << "player " << pid << " recorded no start";
  kill(pid, SIGKILL);
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

bool RuleSetRig::Pending(const std::string& action) { return Game().actions.count(action) > 0; }

uint32_t RuleSetRig::Due(const std::string& action) {
  auto it = Game().actions.find(action);
  // This check does not return, so the line below must handle the missing action again and gives 0
  // for it.
  EXPECT_NE(it, Game().actions.end()) << action;
  return it == Game().actions.end() ? 0 : it->second.due;
}

std::shared_ptr<Layer> RuleSetRig::BootScene() {
  return DisplayManager::GetInstance()->GetLayer(DisplayManager::kBootScene);
}

std::shared_ptr<GameObject> RuleSetRig::BootObject(const std::string& name) {
  auto layer = BootScene();
  return layer ? layer->FindObject(name) : nullptr;
}

}  // namespace TestSupport
