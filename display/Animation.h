#pragma once

#include <cstdint>
#include <string>

// Easing of an animation; 7 jumps to the end value when the time is up.
enum class LerpFunc : uint32_t {
  Linear = 0,
  EaseOutQuad = 1,
  EaseOutCubic = 2,
  EaseInQuad = 3,
  EaseInCubic = 4,
  EaseInOutQuad = 5,
  EaseOutBounce = 6,
  Step = 7,
};

constexpr uint32_t kLerpFuncCount = 8;

// One timed change of an integer property; an empty lval marks a free slot.
struct Animation {
  bool skip = false;
  std::string lval;
  int32_t startVal = 0;
  int32_t endVal = 0;
  uint32_t startTime = 0;
  uint32_t endTime = 0;
  LerpFunc func = LerpFunc::Linear;
  bool* doneFlag = nullptr;
};
