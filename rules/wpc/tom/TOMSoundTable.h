#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/wpc/tom/LightController.h"

// The light step of a handler row: none, lights off, or an effect with colour and duration.
struct TOMLight {
  bool present;
  LightController::Command command;
  uint8_t r, g, b, duration;
};

constexpr TOMLight kNoLight = {false, LightController::kOff, 0, 0, 0, 0};
constexpr TOMLight kLightsOff = {true, LightController::kOff, 0, 0, 0, 0};
constexpr TOMLight Effect(LightController::Command command, uint8_t r, uint8_t g, uint8_t b,
                          uint8_t duration) {
  return {true, command, r, g, b, duration};
}

// One sound command of the TOM machine and what its handler does: the log line, the light step
// and the video below the asset root, light before video unless the row says otherwise, then
// the row's own handling.
struct TOMSoundRow {
  enum Order : uint8_t { kLightFirst, kVideoFirst };
  enum Special : uint8_t {
    kPlain,
    // The multiball flag is set before the log line.
    kMultiballStarts,
    kMultiballEnds,
    // The video stops and the multiball flag is cleared.
    kBallEnds,
    // The light step is skipped during multiball.
    kUnlessMultiball,
    kGameOver,
    kGameStarting,
  };

  uint8_t sound;
  uint8_t bank;
  // Null: no line.
  const char* log;
  TOMLight light;
  // Null: no video.
  const char* video;
  Order order;
  Special special;
};

constexpr size_t kTOMSoundCount = 29;

// In registration order.
extern const TOMSoundRow kTOMSounds[kTOMSoundCount];
