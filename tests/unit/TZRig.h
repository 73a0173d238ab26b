#pragma once

// A TZ machine on the bench: the rule-set rig with the TZ asset tree and the rule set, and what
// the TZ tests read off the scene, the output and the player.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/DisplayManager.h"
#include "display/GameObject.h"
#include "rules/wpc/tz/TZGame.h"
#include "tests/unit/RuleSetRig.h"
#include "tests/unit/TestSupport.h"

namespace TZTest {

inline const std::string kAssets = "/boot/assets/";

// Lines of a captured output that match the pattern, in order.
std::vector<std::string> Lines(const std::string& out, const std::string& pattern);

using TestSupport::ExpectMove;
using TestSupport::Slots;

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

class Rig : public TestSupport::RuleSetRig {
 protected:
  void SetUp() override;
  BaseGame& Game() override { return *game; }

  // The TZ scene is big: its passes come every 10 ms.
  void RunFor(uint32_t ms, uint32_t step = 10) { RuleSetRig::RunFor(ms, step); }
  // The same with the output taken.
  std::string RunLog(uint32_t ms, uint32_t step = 10);

  // Init with its output taken.
  std::string Boot();
  // A clip file of its own in the asset tree.
  void WriteClip(const std::string& relative);
  // The main video ends by itself: its player is gone, and the next pass reaps it.
  void EndMainVideo();

  std::shared_ptr<GameObject> Object(TZObject object) const { return game->Object(object); }
  bool Active(TZObject object) const { return Object(object)->Get<bool>("active"); }
  int Int(TZObject object, const char* key) const { return Object(object)->Get<int>(key); }

  // The clip, looping and layer of every player started so far, oldest first.
  std::vector<Played> Videos();

  // The rule set's sound registrations.
  bool Registered(uint8_t sound, uint8_t bank) const {
    return game->soundCallbacks.count(static_cast<uint16_t>(bank * 256 + sound)) == 1;
  }

  std::unique_ptr<TZGame> game;

 private:
  bool assetsWritten = false;
};

// The rig with the rule set booted, and players that play a minute from then on.
class BootedRig : public Rig {
 protected:
  void SetUp() override;
};

}  // namespace TZTest
