/*
 * Advances a counter that keeps itself going by scheduling the callback it is handed, and starts a
 * clip at two fixed counts.
 */
#include "rules/wpc/AttractCounter.h"

#include <string>
#include <utility>

#include "display/TextObject.h"

namespace {
constexpr const char* kAction = "nextAttract";
constexpr int kStepMs = 1000;
constexpr int32_t kIntroCount = 70, kSpaceTravelCount = 120;
constexpr const char* kIntroClip = "tzintro-cgi-cropped-bw.mp4";
constexpr const char* kSpaceTravelClip = "spacetravel-cropped.mp4";
}  // namespace

void AttractCounter::Step(BaseGame& game, ActionCallback next) {
  ++count;
  if (auto shown = text.lock()) shown->SetText(std::to_string(count));
  if (count == kIntroCount) {
    game.PlayVideo(BaseGame::AssetPath(kIntroClip));
  } else if (count == kSpaceTravelCount) {
    game.PlayVideo(BaseGame::AssetPath(kSpaceTravelClip));
    // The text was set before this reset, so it shows 120 and the next step shows 1.
    count = 0;
  }
  game.ScheduleAction(kAction, kStepMs, std::move(next));
}
