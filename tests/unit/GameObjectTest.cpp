/*
 * Tests a game object's typed properties and the animations that change them over a clock the
 * tests set by hand. Animations wait in a fixed row of slots, and an update scans them from slot
 * 0; a slot that is still pending or has just finished ends the scan for that pass. The number and
 * order of updates therefore affect the values, not only the time. Delays and durations are given
 * in seconds, while the clock and the slot times are in milliseconds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Clock.h"
#include "display/GameObject.h"

namespace {

// One expected value for each sample point 0, 0.25, 0.5, 0.75 and 1, in that order.
struct EaseCase {
  LerpFunc func;
  float values[5];
};

TEST(GameObjectEasing, ReferenceValues) {
  // The values follow from the curves: EaseOutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375,
  // EaseInOutQuad there is 2 * 0.25 * 0.25 = 0.125, and the bounce starts as 7.5625 * x * x,
  // giving 0.47265625.
  const EaseCase cases[] = {
      {LerpFunc::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
      {LerpFunc::EaseOutQuad, {0, 0.4375f, 0.75f, 0.9375f, 1}},
      {LerpFunc::EaseOutCubic, {0, 0.578125f, 0.875f, 0.984375f, 1}},
      {LerpFunc::EaseInQuad, {0, 0.0625f, 0.25f, 0.5625f, 1}},
      {LerpFunc::EaseInCubic, {0, 0.015625f, 0.125f, 0.421875f, 1}},
      {LerpFunc::EaseInOutQuad, {0, 0.125f, 0.5f, 0.875f, 1}},
      {LerpFunc::EaseOutBounce, {0, 0.47265625f, 0.765625f, 0.97265625f, 1}},
  };
  const float xs[] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (const auto& c : cases)
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(GameObject::Interpolate(c.func, xs[i]), c.values[i], 1e-6)
          << "func " << static_cast<int>(c.func) << " x " << xs[i];
}

class GameObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::Set(1000); }
  // Built before SetUp runs, so the clock is not yet at 1000 during its construction.
  GameObject obj{"thing", 0, 0, 10, 10, 0, true};
  // The clock is set to the same time that Update receives, because animations added afterwards
  // take their start from the clock.
  void Pass(uint32_t t) {
    Clock::Set(t);
    obj.Update(t);
  }
};

TEST_F(GameObjectTest, ConstructorWritesDefaults) {
  EXPECT_EQ(obj.Get<std::string>("name"), "thing");
  EXPECT_EQ(obj.Get<int>("a"), 255);
  EXPECT_FLOAT_EQ(obj.Get<float>("scaleX"), 1.0f);
  EXPECT_FALSE(obj.Get<bool>("dispose"));
  EXPECT_FALSE(obj.Get<bool>("paused"));
  EXPECT_TRUE(obj.IsDirty());
  // An empty property name marks a slot as free; the tests below rely on this to see when a slot
  // is released.
  for (int i = 0; i < GameObject::kSlotCount; ++i) EXPECT_TRUE(obj.Slot(i).lval.empty());
}

TEST_F(GameObjectTest, GetRefusesMissingMistypedAndOutOfRange) {
  obj.Set("s", std::string("text"));
  obj.Set("big", 1e20);
  obj.Set("neg", -1);
  EXPECT_THROW(obj.Get<int>("missing"), nlohmann::json::type_error);
  EXPECT_THROW(obj.Get<int>("s"), nlohmann::json::type_error);
  EXPECT_THROW(obj.Get<bool>("x"), nlohmann::json::type_error);
  EXPECT_THROW(obj.Get<std::string>("x"), nlohmann::json::type_error);
  // 1e20 does not fit an int, and -1 does not fit the unsigned byte in the next line. Both are
  // refused, not wrapped or clamped.
  EXPECT_THROW(obj.Get<int>("big"), nlohmann::json::type_error);
  EXPECT_THROW(obj.Get<uint8_t>("neg"), nlohmann::json::type_error);
  // TryGet reports the same mismatch as an empty result instead of an exception.
  EXPECT_FALSE(obj.TryGet<int>("s").has_value());
  obj.Set("frac", -2.7);
  EXPECT_EQ(obj.Get<int>("frac"), -2);
  EXPECT_EQ(obj.Get<uint32_t>("x"), 0u);
}

TEST_F(GameObjectTest, AnimateToMovesLinearlyAndFinishes) {
  // Runs from 1000 to 3000, so time 2000 is half-way. The pass at 3005 is late and must land on
  // 100 exactly, not beyond it.
  obj.AnimateTo("x", 100, LerpFunc::Linear, 2);
  Pass(2000);
  EXPECT_EQ(obj.Get<int>("x"), 50);
  Pass(3005);
  EXPECT_EQ(obj.Get<int>("x"), 100);
  EXPECT_TRUE(obj.Slot(0).lval.empty());
}

TEST_F(GameObjectTest, ValuesTruncateTowardZero) {
  obj.Set("up", 0);
  obj.Animate("x", 10, 0, LerpFunc::Linear, 1);
  obj.Animate("up", 0, 10, LerpFunc::Linear, 1);
  // 550 of 1000 ms have passed, so the exact values are 4.5 and 5.5. Both lose their fraction
  // whichever way they move.
  Pass(1550);
  EXPECT_EQ(obj.Get<int>("x"), 4);
  EXPECT_EQ(obj.Get<int>("up"), 5);
}

TEST_F(GameObjectTest, ValuesPastTheIntRangeStopAtItsEdge) {
  // The int32 span wraps, so the eased value leaves int's range half-way.
  const struct {
    // For the first row the span is -3221225471, which wraps to 1073741825. Half of that added to
    // INT32_MAX is too large, so the value stops at the edge. The second row mirrors this at
    // INT32_MIN.
    int from, to, halfWay;
  } cases[] = {{INT32_MAX, -(1 << 30), INT32_MAX}, {INT32_MIN, 1 << 30, INT32_MIN}};
  for (const auto& c : cases) {
    // Frees the slot used by the previous row, so each row starts alone at time 1000.
    obj.StopAnimations();
    Clock::Set(1000);
    obj.Animate("x", c.from, c.to, LerpFunc::Linear, 2);
    Pass(2000);
    EXPECT_EQ(obj.Get<int>("x"), c.halfWay) << c.from << " to " << c.to;
  }
}

TEST_F(GameObjectTest, SecondMoveTruncatesTheFirst) {
  obj.AnimateTo("x", 100, LerpFunc::Linear, 2);
  Pass(2000);
  ASSERT_EQ(obj.Get<int>("x"), 50);
  obj.AnimateTo("x", 0, LerpFunc::Linear, 2);  // from 50, new start 2000
  // The running move is cut off at the current time and value, so that finishing it cannot pull x
  // back to 100.
  EXPECT_EQ(obj.Slot(0).endTime, 2000u);
  EXPECT_EQ(obj.Slot(0).endVal, 50);
  Pass(2001);  // slot 0 completes and ends the scan
  EXPECT_EQ(obj.Get<int>("x"), 50);
  Pass(3000);
  // The second move runs from 2000 to 4000, so a quarter... half of it is done here and 50 has
  // dropped to 25.
  EXPECT_EQ(obj.Get<int>("x"), 25);
}

TEST_F(GameObjectTest, NewAnimationDropsPendingOneOfSameProperty) {
  obj.AddAnimation("x", 0, 100, 5.0f, LerpFunc::Linear, 1);  // starts at 6000
  obj.AddAnimation("x", 0, 10, 0.0f, LerpFunc::Linear, 1);
  // The pending one was freed before the new one took the first free slot.
  EXPECT_EQ(obj.Slot(0).endVal, 10);
  EXPECT_TRUE(obj.Slot(1).lval.empty());
  // The dropped animation would be half-way here and give 50, so 10 shows that only the new one is
  // left.
  Pass(6500);
  EXPECT_EQ(obj.Get<int>("x"), 10);
}

TEST_F(GameObjectTest, NinthAnimationIsDiscarded) {
  for (int i = 0; i < 9; ++i) {
    std::string key = "k" + std::to_string(i);
    obj.Set(key, 0);
    // A step without duration jumps to its target in the first pass that reaches it. There are
    // eight slots, so the ninth call finds none free.
    obj.Animate(key, 0, 10, LerpFunc::Step, 0);
  }
  // A pass completes at most one of these, so it takes several passes to work through the full
  // row.
  for (int i = 0; i < 9; ++i) Pass(1001 + i);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(obj.Get<int>("k" + std::to_string(i)), 10) << i;
  EXPECT_EQ(obj.Get<int>("k8"), 0);
}

TEST_F(GameObjectTest, PendingLowSlotHoldsHigherSlots) {
  obj.AddAnimation("y", 0, 100, 1.0f, LerpFunc::Linear, 1);  // slot 0 from 2000
  obj.Animate("x", 0, 100, LerpFunc::Linear, 2);             // slot 1 from 1000
  Pass(1500);
  // A quarter of x's two seconds is over, but slot 0 does not start until 2000 and stops the scan
  // before slot 1.
  EXPECT_EQ(obj.Get<int>("x"), 0);
  Pass(2000);
  // The value is computed from elapsed time, so x catches up at once to half-way.
  EXPECT_EQ(obj.Get<int>("x"), 50);
}

TEST_F(GameObjectTest, CompletionEndsTheScan) {
  obj.Animate("y", 0, 7, LerpFunc::Linear, 0);
  obj.Animate("x", 0, 100, LerpFunc::Linear, 1);
  Pass(1500);
  EXPECT_EQ(obj.Get<int>("y"), 7);
  // y completes in slot 0 and ends the pass, so x has to wait for the next one, where it shows 60
  // for 600 ms.
  EXPECT_EQ(obj.Get<int>("x"), 0);
  Pass(1600);
  EXPECT_EQ(obj.Get<int>("x"), 60);
}

TEST_F(GameObjectTest, StepJumpsAtTheEnd) {
  obj.Animate("x", 0, 9, LerpFunc::Step, 2);
  Pass(2999);
  EXPECT_EQ(obj.Get<int>("x"), 0);
  Pass(3000);
  EXPECT_EQ(obj.Get<int>("x"), 9);
}

TEST_F(GameObjectTest, ZeroDurationFinishesAtItsStart) {
  obj.Animate("x", 0, 9, LerpFunc::Linear, 0);
  // Start and end are the same moment, so the animation has to complete without dividing by its
  // duration.
  Pass(1000);
  EXPECT_EQ(obj.Get<int>("x"), 9);
}

TEST_F(GameObjectTest, PauseHoldsAndNeverPassesTheEnd) {
  obj.Animate("x", 0, 100, LerpFunc::Linear, 1);
  obj.Set("paused", true);
  Pass(1500);
  // A paused pass moves the start on by 10 ms, however much time has really gone by; here it was
  // 500 ms.
  EXPECT_EQ(obj.Slot(0).startTime, 1010u);
  EXPECT_EQ(obj.Get<int>("x"), 0);
  // A long pause: the start stops at the end time.
  for (uint32_t t = 1510; t < 200000; t += 10) Pass(t);
  // The loop makes far more passes than are needed to move the start from 1010 to the end at 2000,
  // so it must have been held there.
  EXPECT_EQ(obj.Slot(0).startTime, obj.Slot(0).endTime);
  EXPECT_EQ(obj.Get<int>("x"), 0);
  obj.Set("paused", false);
  Pass(200010);
  // The end time has long passed when the pause is lifted, so the first pass completes the move.
  EXPECT_EQ(obj.Get<int>("x"), 100);
  EXPECT_TRUE(obj.Slot(0).lval.empty());
}

TEST_F(GameObjectTest, DelayIsIntegerMillisecondsLateInUptime) {
  Clock::Set(100000001u);  // past the float-exact range
  obj.AddAnimation("x", 0, 10, 0.5f, LerpFunc::Linear, 1);
  // Near 100 million a float can only step by 8, so adding the delay in floating point could not
  // give 100000501. The sum has to be made in integers.
  EXPECT_EQ(obj.Slot(0).startTime, 100000501u);
  EXPECT_EQ(obj.Slot(0).endTime, 100001501u);
}

TEST_F(GameObjectTest, DelayInMillisecondsAsSinglePrecisionFormsIt) {
  // 0.7f is a little under 0.7; times 1000 in single precision it is 700 again.
  const struct {
    float delay;
    uint32_t ms;
  } cases[] = {{0.5f, 500}, {0.7f, 700}, {0.9f, 900}, {2.3f, 2300}, {4.35f, 4350}};
  for (const auto& c : cases) {
    obj.StopAnimations();
    // In double precision 0.7f * 1000 is about 699.99999 and would be cut to 699, one millisecond
    // early.
    obj.AddAnimation("x", 0, 10, c.delay, LerpFunc::Linear, 1);
    EXPECT_EQ(obj.Slot(0).startTime, 1000u + c.ms) << "delay " << c.delay;
  }
}

TEST_F(GameObjectTest, WorksAcrossTheTickWrap) {
  Clock::Set(0xFFFFFF00u);
  obj.Animate("x", 0, 100, LerpFunc::Linear, 1);
  // The clock wraps after 256 ms, so this time is really 244 and the end is 744. Comparing raw
  // times would fail here; elapsed time has to come from unsigned subtraction.
  Pass(0xFFFFFF00u + 500);
  EXPECT_EQ(obj.Get<int>("x"), 50);
  Pass(0xFFFFFF00u + 1000);  // wrapped past zero
  EXPECT_EQ(obj.Get<int>("x"), 100);
}

TEST_F(GameObjectTest, BadEasingIsRefusedAndStopClearsSlots) {
  testing::internal::CaptureStderr();
  // An unknown easing value is refused before a slot is taken, with a message on stderr.
  EXPECT_FALSE(obj.AddAnimation("x", 0, 10, 0, static_cast<LerpFunc>(8), 1));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("easing"), std::string::npos);
  EXPECT_TRUE(obj.Slot(0).lval.empty());
  obj.Animate("x", 0, 100, LerpFunc::Linear, 1);
  Pass(1500);
  obj.StopAnimations();
  Pass(3000);
  // Stopping leaves the value where the last pass put it, with no jump to the target.
  EXPECT_EQ(obj.Get<int>("x"), 50);
}

TEST_F(GameObjectTest, AnimateDeltaAndTint) {
  obj.Set("x", 5);
  obj.AnimateDelta("x", 10, LerpFunc::Linear, 1);
  obj.AnimateTint(SDL_Color{1, 2, 3, 4}, LerpFunc::Linear, 1);
  Pass(2000);
  // The delta is added to the current value, 5 + 10. Finishing x ends the scan for this pass, and
  // r does not show its target of 1.
  EXPECT_EQ(obj.Get<int>("x"), 15);
  EXPECT_EQ(obj.Get<int>("r"), 0);
}

TEST_F(GameObjectTest, SetMarksDirtyAndRenderClearsIt) {
  // The base object accepts a null renderer here, and the call still clears the dirty flag.
  obj.Render(nullptr);
  EXPECT_FALSE(obj.IsDirty());
  obj.Set("x", 3);
  EXPECT_TRUE(obj.IsDirty());
}

}  // namespace
