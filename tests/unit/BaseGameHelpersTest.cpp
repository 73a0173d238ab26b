// The pieces a rule set builds on: member callbacks, sound tables, the boot scene and videos
// picked from asset folders.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/RectangleObject.h"
#include "game/BaseGame.h"
#include "tests/unit/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

// Polymorphic and listed first, so the BaseGame part of a Machine does not start the object:
// a callback that took the BaseGame address for the Machine would write beside the log.
struct CallLog {
  virtual ~CallLog() = default;
  Names calls;
};

// The methods bound as callbacks only log their calls, so the order of the log is the order of
// dispatch.
class Machine : public CallLog, public BaseGame {
 public:
  void Attract() { calls.push_back("attract"); }
  void VideoEnded() { calls.push_back("video ended"); }
  void Start(uint8_t sound, uint8_t bank) { calls.push_back("start " + Key(sound, bank)); }
  void End(uint8_t sound, uint8_t bank) { calls.push_back("end " + Key(sound, bank)); }

 private:
  // Puts the bank first, as the command bytes do, though the callbacks take the sound first: sound
  // 5 of bank 2 gives "2/5".
  static std::string Key(uint8_t sound, uint8_t bank) {
    return std::to_string(bank) + "/" + std::to_string(sound);
  }
};

TEST(BaseGameBinding, BoundMembersRunOnTheirOwnObject) {
  Clock::Set(1000);
  Machine machine;
  // If both addresses were equal, a callback using the wrong one would go unnoticed and the test
  // would prove nothing.
  ASSERT_NE(static_cast<void*>(static_cast<BaseGame*>(&machine)), static_cast<void*>(&machine));
  int argument = 0;
  // Attract takes no parameter, so the bound callable has to accept the action's argument and
  // leave it out of the call.
  machine.ScheduleAction("attract", 10, machine.BindAction(&Machine::Attract), &argument);
  const BaseGame::SoundCallback sound = machine.BindSound(&Machine::Start);
  const BaseGame::VideoCallback video = machine.BindVideo(&Machine::VideoEnded);
  sound(5, 2);
  video();
  // The action is due at 1010, so this pass at 1000 must not run it.
  machine.Update(Clock::Now());
  EXPECT_EQ(machine.calls, (Names{"start 2/5", "video ended"}));
  Clock::Advance(10);
  machine.Update(Clock::Now());
  EXPECT_EQ(machine.calls, (Names{"start 2/5", "video ended", "attract"}));
}

// The last row shares its key with the first and, registered later, replaces it.
const SoundRow<Machine> kSounds[] = {
    {5, 2, &Machine::Start},
    {0x22, 0, &Machine::End},
    {81, 122, &Machine::Start},
    {5, 2, &Machine::End},
};

// A key is bank * 256 + sound: 2 * 256 + 5 = 517, 0x22 = 34 and 122 * 256 + 81 = 31313. Four rows
// print four lines but leave three callbacks, as 517 comes up twice.
TEST(BaseGameBinding, ASoundTableRegistersInTableOrder) {
  Clock::Set(1000);
  Machine machine;
  testing::internal::CaptureStdout();
  machine.AddSoundCallbacks(kSounds);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Added callback at index 517\nAdded callback at index 34\n"
            "Added callback at index 31313\nAdded callback at index 517\n");
  EXPECT_EQ(machine.soundCallbacks.size(), 3u);
  // The bank byte comes first when there are two. The last command has key 5, which no row
  // registers, so it adds no call.
  const std::vector<std::vector<uint8_t>> commands = {{2, 5}, {0x22}, {122, 81}, {0, 5}};
  testing::internal::CaptureStdout();
  for (const auto& bytes : commands)
    machine.OnSoundCommand(bytes.data(), static_cast<int>(bytes.size()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(machine.calls, (Names{"end 2/5", "end 0/34", "start 122/81"}));
}

TEST(BootScene, ObjectsGoOnTheBootLayerOnlyWhenItExists) {
  DisplayManager* display = DisplayManager::GetInstance();
  // The display manager is shared by the whole process, so a boot layer left by another test would
  // spoil the first half.
  ASSERT_EQ(display->GetLayer(DisplayManager::kBootScene), nullptr);
  auto box = std::make_shared<RectangleObject>("box", 0, 0, 4, 4, 1, true, SDL_Color{1, 2, 3, 255},
                                               0, SDL_Color{0, 0, 0, 0});
  BaseGame::AddToBootScene(box);
  // A count of 1 shows that no reference was kept when there was no layer to add to.
  EXPECT_EQ(box.use_count(), 1);
  auto other = display->CreateLayer("other", 0);
  auto boot = display->CreateLayer(DisplayManager::kBootScene, 1);
  BaseGame::AddToBootScene(box);
  EXPECT_EQ(boot->FindObject("box"), box);
  EXPECT_EQ(other->FindObject("box"), nullptr);
  display->RemoveLayer(DisplayManager::kBootScene);
  display->RemoveLayer("other");
}

// A name a remote client took first keeps its object; the rule set's is left out with one line.
TEST(BootScene, ANameTakenFirstKeepsItsObject) {
  DisplayManager* display = DisplayManager::GetInstance();
  auto boot = display->CreateLayer(DisplayManager::kBootScene, 1);
  // Makes a separate object each time, so that two with the same name compete for the layer.
  auto Box = [] {
    return std::make_shared<RectangleObject>("box", 0, 0, 4, 4, 1, true, SDL_Color{1, 2, 3, 255},
                                             0, SDL_Color{0, 0, 0, 0});
  };
  auto theirs = Box();
  auto ours = Box();
  boot->AddObject(theirs);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(BaseGame::AddToScene(boot, ours));
  // A null layer or a null object is passed over silently: the single line counted below belongs
  // to the name clash alone.
  BaseGame::AddToScene(nullptr, ours);
  BaseGame::AddToScene(boot, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(boot->FindObject("box"), theirs);
  EXPECT_EQ(ours.use_count(), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("Scene object box not added"), std::string::npos) << err;
  display->RemoveLayer(DisplayManager::kBootScene);
}

// A private "/boot" holding a generated asset tree, in this process's own mount namespace.
class AssetFolders : public ::testing::Test {
 protected:
  // The order matters: first a mount namespace of its own, then private propagation, so that the
  // bind mount on "/boot" does not spread to the rest of the system. Without the rights for this
  // the tests are skipped.
  void SetUp() override {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "needs root for a private /boot (mount namespace)";
    ASSERT_EQ(mount(boot.Path().c_str(), "/boot", nullptr, MS_BIND, nullptr), 0);
    mounted = true;
  }
  // The next case mounts a tree of its own.
  void TearDown() override {
    // Runs after a skipped SetUp too, hence the flag: only a mount made here is undone. MNT_DETACH
    // detaches it even while something still uses it.
    if (mounted) umount2("/boot", MNT_DETACH);
  }

  // Writes into the temporary directory; the bind mount makes the file appear under "/boot/assets"
  // at once. The content is a single "x", so these tests rest on names and file types, not on
  // playable videos.
  void Put(const std::string& asset) {
    const std::filesystem::path path = boot.File("assets/" + asset);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

  // Swallows whatever RandomVideo prints and returns only the path, which is empty when the folder
  // has no video.
  static std::string Pick(const std::string& folder) {
    testing::internal::CaptureStdout();
    std::string path = BaseGame::RandomVideo(folder);
    testing::internal::GetCapturedStdout();
    return path;
  }

  TestSupport::TempDir boot;
  bool mounted = false;
};

// The name must end in ".mp4", which rules out "clip.mp4.txt". The directory "inner.mp4" does not
// count as a video, nor is it searched. A trailing slash on the folder is not doubled in the path.
TEST_F(AssetFolders, AVideoIsAnMp4FileOfTheFolder) {
  Put("Modes/One/clip.mp4");
  Put("Modes/One/still.png");
  Put("Modes/Stills/still.png");
  Put("Modes/Stills/clip.mp4.txt");
  Put("Modes/Nested/inner.mp4/clip.mp4");
  Put("Events/Other/clip.mp4");
  struct Case {
    const char* folder;
    std::string path;
  };
  const Case cases[] = {
      {"Modes/One", "/boot/assets/Modes/One/clip.mp4"},
      {"Modes/One/", "/boot/assets/Modes/One/clip.mp4"},
      {"Modes/Stills", ""},
      {"Modes/Nested", ""},
      {"Modes/Missing", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Pick(c.folder), c.path) << c.folder;
}

// The pick is random, so the test repeats it: with two equally likely files, 64 picks would miss
// one of them with a chance of 1 in 2^63.
TEST_F(AssetFolders, EveryVideoOfTheFolderCanComeUp) {
  Put("Modes/Two/a.mp4");
  Put("Modes/Two/b.mp4");
  std::set<std::string> seen;
  for (int i = 0; i < 64; i++) seen.insert(Pick("Modes/Two"));
  EXPECT_EQ(seen, (std::set<std::string>{"/boot/assets/Modes/Two/a.mp4",
                                         "/boot/assets/Modes/Two/b.mp4"}));
}

}  // namespace
