/*
 * Animates named properties over time and turns JSON commands into such animations. For a property
 * command, Invoke checks the values and reaches AddAnimation, directly or through a helper; that
 * cuts older animations of the same property short and fills a free slot. Update then scans the
 * slots and writes interpolated values through Set, which also marks the object dirty until Render
 * clears it. An empty lval marks a slot as free. Times are 32-bit milliseconds compared by signed
 * difference, so the counter may wrap.
 */
#include "display/GameObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/Clock.h"
#include "display/JsonFields.h"

GameObject::GameObject(const std::string& name, int x, int y, int w, int h, int renderOrder,
                       bool active) {
  Set("name", name);
  Set("x", x);
  Set("y", y);
  Set("w", w);
  Set("h", h);
  Set("renderOrder", renderOrder);
  Set("active", active);
  Set("alignX", 0);
  Set("alignY", 0);
  Set("dispose", false);
  Set("angle", 0);
  Set<uint8_t>("r", 0);
  Set<uint8_t>("g", 0);
  Set<uint8_t>("b", 0);
  Set<uint8_t>("a", 255);
  Set("scaleX", 1.0f);
  Set("scaleY", 1.0f);
  Set("xOffset", 0);
  Set("yOffset", 0);
  Set("paused", false);
  for (auto& slot : animations) slot = Animation{};
}

GameObject::~GameObject() { printf("GameObject destructor called\n"); }

void GameObject::Update(uint32_t ticks) { ScanAnimations(ticks, true); }

bool GameObject::ScanAnimations(uint32_t ticks, bool honourPause,
                                const std::function<void()>& beforeCompletion) {
  for (auto& slot : animations) {
    if (slot.lval.empty() || slot.skip) continue;
    // The signed difference survives wrap-around: ticks 5 against a start of 4294967290 gives 11,
    // so the slot has started. A slot still waiting ends the pass, and the slots after it do not
    // advance.
    if (static_cast<int32_t>(ticks - slot.startTime) < 0) return false;
    if (honourPause && Get<bool>("paused")) {
      // Held: the start moves with the pause, but never past the end.
      uint32_t left = slot.endTime - slot.startTime;
      slot.startTime += left < 10 ? left : 10;
      continue;
    }
    // From 1000 to 3000, tick 1500 gives p = 500 / 2000 = 0.25. An empty span counts as finished,
    // which also avoids dividing by zero.
    uint32_t span = slot.endTime - slot.startTime;
    float p = span == 0 ? 1.0f
                        : static_cast<float>(ticks - slot.startTime) / static_cast<float>(span);
    if (p >= 1.0f) {
      if (beforeCompletion) beforeCompletion();
      // Set needs lval to name the property, so the slot is freed after the end value is written.
      Set(slot.lval, static_cast<int>(slot.endVal));
      slot.lval.clear();
      if (slot.doneFlag) {
        *slot.doneFlag = false;
        slot.doneFlag = nullptr;
      }
      // One completion per pass: slots further on wait for the next scan.
      return false;
    }
    // Step writes nothing on the way; its property jumps when the slot completes.
    if (slot.func != LerpFunc::Step) {
      // Unsigned subtraction wraps where signed would overflow, and the cast brings back the sign:
      // 4 - 10 becomes -6.
      int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(slot.endVal) -
                                           static_cast<uint32_t>(slot.startVal));
      float v = static_cast<float>(slot.startVal) +
                Interpolate(slot.func, p) * static_cast<float>(delta);
      // A span that wrapped can carry the value past int's range: it stops at the edge.
      Set(slot.lval, static_cast<int>(std::clamp<double>(v, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max())));
    }
  }
  return true;
}

void GameObject::Render(SDL_Renderer*) { dirty = false; }

bool GameObject::AddAnimation(const std::string& lval, int startVal, int endVal, float delay,
                              LerpFunc func, int duration) {
  if (static_cast<uint32_t>(func) >= kLerpFuncCount) {
    fprintf(stderr, "Refused animation of %s: unknown easing %u\n", lval.c_str(),
            static_cast<unsigned>(func));
    return false;
  }
  // Milliseconds formed in single precision, so 0.7 s is 700 ms, not 699.
  double delayMs = std::isfinite(delay) ? std::floor(static_cast<double>(delay * 1000.0f)) : 0.0;
  // The int64_t step keeps a negative delay defined: -0.5 s becomes -500, which wraps to a start
  // 500 ms before now.
  uint32_t start = Clock::Now() + static_cast<uint32_t>(static_cast<int64_t>(delayMs));
  // Must come before the slot is filled: the new slot begins at this very start and would be
  // cleared at once. Slots freed here can be reused right away.
  TruncateAnimations(lval, start, startVal);
  Animation& slot = FreeAnimationSlot();
  slot.lval = lval;
  slot.startVal = startVal;
  slot.endVal = endVal;
  slot.func = func;
  slot.startTime = start;
  // duration is in whole seconds; with 0 the slot finishes on the first scan that reaches it after
  // its start.
  slot.endTime = start + static_cast<uint32_t>(duration) * 1000u;
  slot.skip = false;
  return true;
}

void GameObject::Animate(const std::string& lval, int startVal, int endVal, LerpFunc func,
                         int duration) {
  AddAnimation(lval, startVal, endVal, 0.0f, func, duration);
}

void GameObject::AnimateTo(const std::string& lval, int endVal, LerpFunc func, int duration) {
  AddAnimation(lval, Get<int>(lval), endVal, 0.0f, func, duration);
}

void GameObject::AnimateDelta(const std::string& lval, int delta, LerpFunc func, int duration) {
  int v = Get<int>(lval);
  // Adding as unsigned wraps on overflow instead of being undefined.
  AddAnimation(lval, v, static_cast<int>(static_cast<uint32_t>(v) + static_cast<uint32_t>(delta)),
               0.0f, func, duration);
}

namespace {
// Members an animation command reads besides "func" and "duration".
enum CommandMember : unsigned {
  kLval = 1,
  kStartVal = 2,
  kEndVal = 4,
  kDelta = 8,
  kDelay = 16,
  kColor = 32,
};

enum class CommandOp { Full, Animate, To, Delta, Tint };

// Maps a command name to its operation and the members it must carry, as a bit set: animate_delta
// has 1 | 8 = 9. Invoke reads by these bits, so a new command needs a row here and a case in its
// switch.
const struct {
  const char* name;
  CommandOp op;
  unsigned members;
} kCommands[] = {
    {"animate_full", CommandOp::Full, kLval | kStartVal | kEndVal | kDelay},
    {"animate", CommandOp::Animate, kLval | kStartVal | kEndVal},
    {"animate_to", CommandOp::To, kLval | kEndVal},
    {"animate_delta", CommandOp::Delta, kLval | kDelta},
    {"animate_tint", CommandOp::Tint, kColor},
};

constexpr double kValueLimit = 1 << 30;
constexpr double kLongestSeconds = 3600;
}  // namespace

bool GameObject::FitsAnimation(double from, double to) {
  // The limits alone do not suffice: from -2^30 to 2^30 the change is 2147483648, one above int32,
  // and is refused, while the reverse, -2147483648, still fits.
  return std::fabs(from) <= kValueLimit && std::fabs(to) <= kValueLimit &&
         to - from <= std::numeric_limits<int32_t>::max();
}

void GameObject::Invoke(const nlohmann::json& command) {
  // A command without a name, or with an unknown one, is ignored silently.
  if (!command.contains("func_name")) return;
  std::string name = JsonFields::String(command, "func_name");
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                         [&](const auto& c) { return name == c.name; });
  if (it == std::end(kCommands)) return;
  auto uses = [&](unsigned member) { return (it->members & member) != 0; };
  // Members the command does not use read as 0, which lies within the ranges below, so one loop
  // serves the different commands.
  auto whole = [&](unsigned member, const char* key) {
    return uses(member) ? JsonFields::Whole(command, key) : 0.0;
  };

  std::string lval = uses(kLval) ? JsonFields::String(command, "lval") : "";
  double startVal = whole(kStartVal, "start_val");
  double endVal = whole(kEndVal, "end_val");
  double delta = whole(kDelta, "delta");
  double delay = uses(kDelay) ? JsonFields::Number(command, "delay") : 0.0;
  SDL_Color colour = uses(kColor) ? JsonFields::Colour(command, "color") : SDL_Color{};
  // Whole numbers stay doubles until the range check, since casting a negative or oversized double
  // to an integer type could be undefined. A func of 2.7 is read as 2.
  double func = JsonFields::Whole(command, "func");
  double duration = JsonFields::Whole(command, "duration");

  const struct {
    const char* key;
    double value, low, high;
  } ranges[] = {
      {"func", func, 0, kLerpFuncCount - 1},
      {"duration", duration, 0, kLongestSeconds},
      {"delay", delay, 0, kLongestSeconds},
      {"start_val", startVal, -kValueLimit, kValueLimit},
      {"end_val", endVal, -kValueLimit, kValueLimit},
      {"delta", delta, -kValueLimit, kValueLimit},
  };
  auto refuse = [&](const std::string& why) {
    fprintf(stderr, "Refused %s on %s: %s\n", name.c_str(),
            TryGet<std::string>("name").value_or("?").c_str(), why.c_str());
  };
  for (const auto& r : ranges) {
    if (r.value < r.low || r.value > r.high) {
      refuse(std::string("\"") + r.key + "\" out of range");
      return;
    }
  }
  // "animate_to" and "animate_delta" run from the property's current value.
  double from = startVal, to = endVal;
  // With a current value of 100, a delta of -30 is checked as 100 to 70. Get throws the JSON type
  // error when the property is missing. A tint has no lval and passes as 0 to 0.
  if (uses(kLval) && !uses(kStartVal)) {
    from = Get<int>(lval);
    if (uses(kDelta)) to = from + delta;
  }
  if (!FitsAnimation(from, to)) {
    refuse("cannot animate from " + std::to_string(static_cast<long long>(from)) + " to " +
           std::to_string(static_cast<long long>(to)));
    return;
  }

  auto easing = static_cast<LerpFunc>(static_cast<uint32_t>(func));
  int seconds = static_cast<int>(duration);
  switch (it->op) {
    case CommandOp::Full:
      AddAnimation(lval, static_cast<int>(startVal), static_cast<int>(endVal),
                   static_cast<float>(delay), easing, seconds);
      break;
    case CommandOp::Animate:
      Animate(lval, static_cast<int>(startVal), static_cast<int>(endVal), easing, seconds);
      break;
    case CommandOp::To:
      AnimateTo(lval, static_cast<int>(endVal), easing, seconds);
      break;
    case CommandOp::Delta:
      AnimateDelta(lval, static_cast<int>(delta), easing, seconds);
      break;
    case CommandOp::Tint:
      AnimateTint(colour, easing, seconds);
      break;
  }
}

void GameObject::AnimateTint(SDL_Color, LerpFunc, int) {}

void GameObject::StopAnimations() {
  // Properties keep the value last written; end values are not applied.
  for (auto& slot : animations) slot.lval.clear();
}

std::optional<SDL_Rect> GameObject::DrawRect(int64_t x, int64_t y, int64_t w, int64_t h) {
  auto fits = [](int64_t v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
  };
  // The sums come after the single values in the chain, so they add two int-sized numbers and
  // cannot overflow int64_t. An x of 2147483647 with w = 1 fails at x + w.
  if (!fits(x) || !fits(y) || !fits(w) || !fits(h) || !fits(x + w) || !fits(y + h))
    return std::nullopt;
  return SDL_Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                  static_cast<int>(h)};
}

Animation& GameObject::FreeAnimationSlot() {
  for (auto& slot : animations)
    if (slot.lval.empty()) return slot;
  // All in use: the new animation lands in a record that nothing advances.
  static Animation* spare = new Animation();
  return *spare;
}

// Makes room on one property's timeline for an animation from newStart. A slot running 1000 to
// 3000 with a new start of 2000 now ends at 2000 on newStartVal, so the two join without a jump;
// one that ends by then keeps its end.
void GameObject::TruncateAnimations(const std::string& lval, uint32_t newStart, int newStartVal) {
  for (auto& slot : animations) {
    if (slot.lval.empty() || slot.lval != lval) continue;
    if (static_cast<int32_t>(newStart - slot.endTime) < 0) {
      slot.endTime = newStart;
      slot.endVal = newStartVal;
    }
    // Drops slots that begin at or after the new start or have no time left: a slot from 2500 to
    // 4000 is first cut to end at 2000, then cleared here.
    if (static_cast<int32_t>(slot.startTime - newStart) >= 0 ||
        static_cast<int32_t>(slot.startTime - slot.endTime) >= 0)
      slot.lval.clear();
  }
}

// Maps progress x, from 0 to 1, to the eased fraction of the change; the curves start at 0 and end
// at 1. The scan calls it while p is below 1 and skips it for Step.
float GameObject::Interpolate(LerpFunc func, float x) {
  switch (func) {
    case LerpFunc::Linear:
      return x;
    case LerpFunc::EaseOutQuad:
      return -x * (x - 2.0f);
    case LerpFunc::EaseOutCubic: {
      float t = x - 1.0f;
      return t * t * t + 1.0f;
    }
    case LerpFunc::EaseInQuad:
      return x * x;
    case LerpFunc::EaseInCubic:
      return x * x * x;
    case LerpFunc::EaseInOutQuad: {
      // Two parabolas meet at 0.5: x = 0.25 gives t = 0.5 and 0.125, while x = 0.75 gives t = 0.5
      // after the shift and 0.875.
      float t = x / 0.5f;
      if (t < 1.0f) return 0.5f * t * t;
      t = t - 1.0f;
      return -0.5f * ((t - 2.0f) * t - 1.0f);
    }
    case LerpFunc::EaseOutBounce: {
      // 7.5625 is 2.75 squared, so the first arc reaches 1 at x = 1 / 2.75. The later arcs dip to
      // 0.75, 0.9375 and 0.984375 and return to 1 at their ends; x = 0.5 gives about 0.7656.
      const double k = 7.5625;
      double d = x;
      if (d < 1 / 2.75) return static_cast<float>(k * d * d);
      if (d < 2 / 2.75) {
        double t = static_cast<float>(d - 1.5 / 2.75);
        return static_cast<float>(k * t * t + 0.75);
      }
      if (d < 2.5 / 2.75) {
        double t = static_cast<float>(d - 2.25 / 2.75);
        return static_cast<float>(k * t * t + 0.9375);
      }
      double t = static_cast<float>(d - 2.625 / 2.75);
      return static_cast<float>(k * t * t + 0.984375);
    }
    case LerpFunc::Step:
      break;
  }
  return x;
}
