/*
 * Drives a command dispatcher end to end without a real display: lines are pushed into a queue,
 * one ProcessCommands call handles them, and its printed output, broadcast JSON and drawn pixels
 * can then be checked. The display manager is one process-wide instance, so SetUp resets it and
 * fixes the clock before each test. The output strings hold only the latest run, whereas
 * broadcasts pile up for the whole test.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "server/CommandDispatcher.h"
#include "server/CommandQueue.h"
#include "tests/unit/TestSupport.h"

// A dispatcher over a software screen, an asset folder and a recorded broadcast; lines go in
// through the command queue.
inline int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class DispatcherRig : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::Set(1000);
    display->SetSystemFontPath(TestSupport::DejaVuPath());
    display->Reset();
    TestSupport::WritePng(assets.File("red.png"), 4, 4, {255, 0, 0, 255});
    TestSupport::WritePng(outside.File("blue.png"), 4, 4, {0, 0, 255, 255});
  }

  // Queues the lines and runs one dispatcher call; keeps what it printed.
  void RunAll(const std::vector<std::string>& lines) {
    for (const auto& l : lines) queue.PushLine(l);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dispatcher.ProcessCommands(queue);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
  void Run(const std::string& line) { RunAll({line}); }

  std::shared_ptr<Layer> Boot() const { return display->GetLayer("bootscene"); }
  std::shared_ptr<GameObject> Find(const std::string& name) const {
    return Boot()->FindObject(name);
  }
  // Updates and renders first, so the pixel read shows the effect of commands already run.
  SDL_Color Drawn(int x, int y) {
    display->Update(Clock::Now(), false);
    display->Render();
    return screen.Pixel(x, y);
  }
  void AddRectangle(const std::string& name) {
    // The name goes into the JSON unescaped, so it must contain no quotes or backslashes.
    Run("{\"cmd\":\"createRectangle\",\"layer\":\"bootscene\",\"name\":\"" + name +
        "\",\"x\":10,\"y\":10,\"w\":8,\"h\":8,\"renderOrder\":1,\"active\":true,"
        "\"color\":[0,255,0,255],\"border\":0,\"borderColor\":[0,0,0,0]}");
  }

  TestSupport::SoftwareScreen screen{64, 48};
  DisplayManager* display = DisplayManager::GetInstance();
  TestSupport::TempDir assets, outside;
  std::vector<nlohmann::json> broadcasts;
  // Takes the asset path at construction, so assets must stay declared above it.
  CommandDispatcher dispatcher{[this](const nlohmann::json& v) { broadcasts.push_back(v); }, assets.Path()};
  CommandQueue queue;
  std::string out, err;
};
