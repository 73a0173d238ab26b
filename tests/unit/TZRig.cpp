#include "tests/unit/TZRig.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <sstream>

#include "generated/TZFixtures.h"

namespace TZTest {

std::vector<std::string> Lines(const std::string& out, const std::string& pattern) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  const std::regex re(pattern);
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, re)) lines.push_back(line);
  return lines;
}

std::vector<Animation> Slots(const GameObject& object, const std::string& key) {
  std::vector<Animation> found;
  for (int i = 0; i < GameObject::kSlotCount; ++i)
    if (object.Slot(i).lval == key) found.push_back(object.Slot(i));
  return found;
}

void ExpectMove(const Animation& a, int from, int to, LerpFunc ease, uint32_t start, uint32_t ms) {
  EXPECT_EQ(a.startVal, from);
  EXPECT_EQ(a.endVal, to);
  EXPECT_EQ(a.func, ease);
  EXPECT_EQ(a.startTime, start);
  EXPECT_EQ(a.endTime - a.startTime, ms);
}

// The asset tree stays from one case of a table to the next, as the last case left it.
void Rig::SetUp() {
  RuleSetRig::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  if (!assetsWritten) {
    for (const TZFixtures::Image& image : TZFixtures::kImages)
      AddImage(image.path, image.w, image.h, {image.r, image.g, image.b, 255});
    for (const char* folder : TZFixtures::kVideoFolders) AddClip(folder);
    for (const char* clip : TZFixtures::kClips) WriteClip(clip);
    assetsWritten = true;
  }
  game = std::make_unique<TZGame>();
}

void BootedRig::SetUp() {
  Rig::SetUp();
  if (IsSkipped()) return;
  Boot();
  PlayFor(60);
}

std::string Rig::RunLog(uint32_t ms, uint32_t step) {
  testing::internal::CaptureStdout();
  RunFor(ms, step);
  return testing::internal::GetCapturedStdout();
}

std::string Rig::Boot() {
  testing::internal::CaptureStdout();
  game->Init();
  return testing::internal::GetCapturedStdout();
}

std::string Rig::SoundLog(uint8_t sound, uint8_t bank) {
  testing::internal::CaptureStdout();
  Sound(sound, bank);
  return testing::internal::GetCapturedStdout();
}

void Rig::WriteClip(const std::string& relative) { boot.Write("assets/" + relative, "clip"); }

void Rig::EndMainVideo() {
  const pid_t pid = game->Players().MainPid();
  ASSERT_GT(pid, 0);
  // Not before it has written its record.
  ASSERT_EQ(player.WaitFor(pid).pid, pid);
  kill(pid, SIGKILL);
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  Pass();
}

std::vector<Played> Rig::Videos() {
  std::vector<Played> out;
  for (const auto& args : PlayerRuns()) {
    auto layer = std::find(args.begin(), args.end(), "--layer");
    const int number = layer != args.end() && layer + 1 != args.end() ? std::stoi(layer[1]) : -1;
    out.push_back({args.back(), std::find(args.begin(), args.end(), "--loop") != args.end(),
                   number});
  }
  return out;
}

}  // namespace TZTest
