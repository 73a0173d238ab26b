#pragma once

// The CFTBL rule set on the bench: the rule-set rig with the CFTBL asset tree (PNG and JPEG
// images of one colour each, one clip in every video folder), players that play until they are
// stopped, and a record of the main videos the game started.

#include <SDL.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rules/wpc/cftbl/CFTBLGame.h"
#include "tests/unit/RuleSetRig.h"

namespace CFTBLTest {

class Rig : public TestSupport::RuleSetRig {
 protected:
  // Players play this long unless a test says otherwise, so a video runs until it is stopped.
  static constexpr int kPlayerSeconds = 600;

  void SetUp() override;
  void TearDown() override;
  BaseGame& Game() override { return *game; }
  // Every main player the game starts is seen by the stand-in before the test goes on.
  void AfterPass() override { Record(); }

  // The colour the fixture of that image is filled with.
  static SDL_Color Colour(const std::string& image);

  // Init's standard output.
  std::string Boot();
  // A sound command as the bus frames it: a sound of bank 0 is its byte, else bank then sound.
  void Sound(uint8_t sound, uint8_t bank = 0) override;
  // The CFTBL passes come every 10 ms.
  void RunUntil(uint32_t tick, uint32_t step = 10) { RuleSetRig::RunUntil(tick, step); }
  void Render();
  SDL_Color Pixel(int x, int y) const;

  // Clips of the main players started so far, oldest first.
  const std::vector<std::string>& Started() const { return started; }
  // Takes note of a main player the game started outside a pass or a sound command. A new one
  // is waited for until it has recorded its start, so a stop that follows cannot end it unseen.
  void Record();

  std::shared_ptr<GameObject> Object(CFTBLSceneObject which) const;
  bool Active(CFTBLSceneObject which) const;
  // An integer property of the object; -99999 when it is missing.
  int Int(CFTBLSceneObject which, const char* key) const;

  std::unique_ptr<CFTBLGame> game;

 private:
  void WriteAssets();

  bool assetsWritten = false;
  pid_t recordedPid = 0;
  std::vector<std::string> started;
};

}  // namespace CFTBLTest
