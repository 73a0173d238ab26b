#pragma once

// The display-map rule set on the bench: the rule-set rig with video folders of several files,
// the display map in a scratch folder, and the rule set made over it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/DisplayManager.h"
#include "rules/wpc/custom/WPCCustomGame.h"
#include "tests/unit/RuleSetRig.h"
#include "tests/unit/StandInPlayer.h"
#include "tests/unit/TempDir.h"
#include "tests/unit/TestSupport.h"

namespace CustomTest {

// Video folders below the asset root, each with its files; "Three" also holds a file that is no
// video, "Empty" no video at all, and the root one of its own. Files are written out of name
// order.
struct FolderRow {
  const char* folder;
  std::vector<const char*> files;
};

inline const FolderRow kFolders[] = {
    {"Three", {"c.mp4", "a.mp4", "notes.txt", "b.mp4"}},
    {"One", {"clip.mp4"}},
    {"Other", {"clip.mp4"}},
    {"Empty", {"readme.txt"}},
    {"", {"root.mp4"}},
};

inline std::string Asset(const std::string& relative) { return BaseGame::AssetPath(relative); }

class Rig : public TestSupport::RuleSetRig {
 protected:
  void SetUp() override {
    RuleSetRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const FolderRow& row : kFolders)
      for (const char* file : row.files)
        boot.Write(std::string("assets/") + row.folder + (*row.folder ? "/" : "") + file, "clip");
    DisplayConfig::GetInstance()->soundcalldumps = false;
  }

  BaseGame& Game() override { return *game; }

  std::string MapPath() const { return mapDir.File("displaymap.txt"); }

  // A rule set over that display map, initialised; its start-up output is kept.
  void Boot(const std::string& map) {
    mapDir.Write("displaymap.txt", map);
    game = std::make_unique<WPCCustomGame>(MapPath());
    initOut = TestSupport::Stdout([&] {
      testing::internal::CaptureStderr();
      game->Init();
      initErr = testing::internal::GetCapturedStderr();
    });
  }

  // Standard output of one sound command.
  std::string Command(std::vector<uint8_t> bytes) {
    return TestSupport::Stdout(
        [&] { game->OnSoundCommand(bytes.data(), static_cast<int>(bytes.size())); });
  }

  // Texts of the overlay lines as the scene holds them, oldest first.
  std::vector<std::string> OverlayTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : game->OverlayLines())
      if (auto text = line.text.lock()) texts.push_back(text->Get<std::string>("text"));
    return texts;
  }

  std::vector<int> OverlayYs() const {
    std::vector<int> ys;
    for (const auto& line : game->OverlayLines())
      if (auto text = line.text.lock()) ys.push_back(text->Get<int>("y"));
    return ys;
  }

  // Waits (bounded) for every player to end and lets the rule set reap them.
  void FinishVideos() {
    FinishInterjected();
    for (int i = 0; i < 500 && game->videoPlaying; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      game->Update(Clock::Now());
    }
    ASSERT_FALSE(game->videoPlaying);
  }

  // Argument vectors of the players started so far, oldest first, once count have recorded.
  std::vector<std::vector<std::string>> PlayerRuns(size_t count) {
    playersStarted = count;
    return RuleSetRig::PlayerRuns();
  }

  static std::vector<std::string> InterjectedArgs(const std::string& file) {
    return {Player(), "-n", "-1", "--no-osd", "--fps", "30", "--layer", "900", file};
  }

  static std::vector<std::string> LoopingArgs(const std::string& file, int layer) {
    return {Player(), "--loop", "-n", "-1", "--no-osd", "--fps", "30", "--win", "0,0,1280,544",
            "--aspect-mode", "stretch", "--orientation", "0", "--threshold", "0",
            "--video_fifo", "1", "--layer", std::to_string(layer), file};
  }

  static std::string Player() { return TestSupport::StandInPlayer::Path(); }

  TestSupport::TempDir mapDir;
  std::unique_ptr<WPCCustomGame> game;
  std::string initOut;
  std::string initErr;
};

}  // namespace CustomTest
