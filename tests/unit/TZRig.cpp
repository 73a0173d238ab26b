/*
 * Sets up the TZ rule set over a generated asset tree and turns captured output and player command
 * lines into values that tests can compare. Rig::SetUp writes the assets once and makes a new
 * game, and BootedRig::SetUp adds the boot on top.
 */
#include "tests/unit/TZRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "generated/TZFixtures.h"

namespace TZTest {

std::vector<std::string> Lines(const std::string& out, const std::string& pattern) {
  std::vector<std::string> lines;
  // The pattern is searched for anywhere in a line, so a caller who wants whole lines must anchor
  // it with ^ and $.
  const std::regex re(pattern);
  for (const std::string& line : TestSupport::Lines(out))
    if (std::regex_search(line, re)) lines.push_back(line);
  return lines;
}

// The asset tree stays from one case of a table to the next, as the last case left it.
void Rig::SetUp() {
  RuleSetRig::SetUp();
  // A skip or fatal failure in the base set-up only leaves that function, so it has to be checked
  // here before files are written.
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
  return TestSupport::Stdout([&] { RunFor(ms, step); });
}

std::string Rig::Boot() {
  return TestSupport::Stdout([&] { game->Init(); });
}

void Rig::WriteClip(const std::string& relative) { boot.Write("assets/" + relative, "clip"); }

void Rig::EndMainVideo() {
  // If the player could not be ended, this returns before the pass that would reap it.
  ASSERT_NO_FATAL_FAILURE(EndMainPlayer());
  Pass();
}

std::vector<Played> Rig::Videos() {
  std::vector<Played> out;
  for (const auto& args : PlayerRuns()) {
    auto layer = std::find(args.begin(), args.end(), "--layer");
    // The layer is the argument after --layer, and -1 stands for an option that is absent or has
    // no value. The clip is taken from the last argument.
    const int number = layer != args.end() && layer + 1 != args.end() ? std::stoi(layer[1]) : -1;
    out.push_back({args.back(), std::find(args.begin(), args.end(), "--loop") != args.end(),
                   number});
  }
  return out;
}

}  // namespace TZTest
