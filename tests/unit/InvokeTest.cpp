/*
 * Feeds JSON commands to GameObject::Invoke and inspects the animation slots, properties, error
 * ids and stderr text that result. The func_name field picks the operation, and an accepted
 * animation fills a slot that Update plays and frees at its end. Unknown operations are ignored,
 * wrongly shaped commands throw the JSON library's type_error, and values out of range are refused
 * with one line on stderr; none of these may start anything. Tests that check times set the clock
 * before Invoke, because start times count from it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/Clock.h"
#include "display/GameObject.h"

using nlohmann::json;

namespace {

// A slot is free when its lval is empty, so counting the non-empty ones gives the number of
// running or waiting animations.
int UsedSlots(const GameObject& o) {
  int n = 0;
  for (int i = 0; i < GameObject::kSlotCount; ++i) n += o.Slot(i).lval.empty() ? 0 : 1;
  return n;
}

// Expected contents of slot 0 after one command. Times are in clock milliseconds, whereas the
// commands give seconds.
struct Started {
  const char* command;
  int startVal, endVal;
  uint32_t startTime, endTime;
  LerpFunc func;
};

TEST(Invoke, EachCommandStartsItsAnimation) {
  // With the clock at 1000, a delay of 1.5 starts the first animation at 2500, and its duration of
  // 2 ends it at 4500. The delay keeps its fraction, but the last row shows the other numbers cut
  // toward zero: 1.9 becomes 1, -2.9 becomes -2, func 1.5 becomes 1 and duration 2.7 becomes 2
  // seconds.
  const Started cases[] = {
      {R"({"func_name":"animate_full","lval":"x","start_val":10,"end_val":20,"delay":1.5,
           "func":3,"duration":2})",
       10, 20, 2500, 4500, LerpFunc::EaseInQuad},
      {R"({"func_name":"animate","lval":"x","start_val":-5,"end_val":7,"func":0,"duration":3})",
       -5, 7, 1000, 4000, LerpFunc::Linear},
      {R"({"func_name":"animate_to","lval":"x","end_val":40,"func":6,"duration":1})", 100, 40,
       1000, 2000, LerpFunc::EaseOutBounce},
      {R"({"func_name":"animate_delta","lval":"x","delta":50,"func":7,"duration":2})", 100, 150,
       1000, 3000, LerpFunc::Step},
      {R"({"func_name":"animate","lval":"x","start_val":1.9,"end_val":-2.9,"func":1.5,
           "duration":2.7})",
       1, -2, 1000, 3000, LerpFunc::EaseOutQuad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Clock::Set(1000);
    // The object's x of 100 is what animate_to starts from and what animate_delta adds its change
    // to.
    GameObject o("obj", 100, 0, 10, 10, 0, true);
    o.Invoke(json::parse(c.command));
    ASSERT_EQ(UsedSlots(o), 1);
    const Animation& a = o.Slot(0);
    EXPECT_EQ(a.lval, "x");
    EXPECT_EQ(a.startVal, c.startVal);
    EXPECT_EQ(a.endVal, c.endVal);
    EXPECT_EQ(a.startTime, c.startTime);
    EXPECT_EQ(a.endTime, c.endTime);
    EXPECT_EQ(a.func, c.func);
  }
}

TEST(Invoke, DelayedFullAnimationRunsFromDelayToDelayPlusDuration) {
  Clock::Set(10000);
  GameObject o("obj", 0, 0, 10, 10, 0, true);
  o.Invoke(json::parse(R"({"func_name":"animate_full","lval":"y","start_val":0,"end_val":200,
                           "delay":1.5,"func":0,"duration":2})"));
  // The delay puts the start at 11500 and the end at 13500. One millisecond before the end the
  // value is 200 * 1999 / 2000 = 199.9, cut to 199, so the target is reached only at the end time
  // itself.
  const struct {
    uint32_t at;
    int y;
  } steps[] = {{11000, 0}, {11499, 0}, {11500, 0}, {12500, 100}, {13499, 199}, {13500, 200}};
  for (const auto& s : steps) {
    o.Update(s.at);
    EXPECT_EQ(o.Get<int>("y"), s.y) << "at " << s.at;
  }
  EXPECT_EQ(UsedSlots(o), 0);
}

TEST(Invoke, DeltaAnimatesFromCurrentValue) {
  Clock::Set(0);
  GameObject o("obj", 100, 0, 10, 10, 0, true);
  // The end value is fixed from the x of 100 found when the command arrives, giving 150. Halfway
  // through the second, x is 125.
  o.Invoke(json::parse(R"({"func_name":"animate_delta","lval":"x","delta":50,"func":0,
                           "duration":1})"));
  o.Update(500);
  EXPECT_EQ(o.Get<int>("x"), 125);
  o.Update(1000);
  EXPECT_EQ(o.Get<int>("x"), 150);
}

TEST(Invoke, TintChangesNothing) {
  Clock::Set(0);
  GameObject o("obj", 0, 0, 10, 10, 0, true);
  json before = o.Properties();
  // A tint command passes its checks with five colour numbers but takes no slot, so even an update
  // past its duration leaves the properties equal to the snapshot.
  o.Invoke(json::parse(R"({"func_name":"animate_tint","color":[1,2,3,4,5],"func":0,
                           "duration":1})"));
  o.Update(2000);
  EXPECT_EQ(UsedSlots(o), 0);
  EXPECT_EQ(o.Properties(), before);
}

TEST(Invoke, UnknownOrMissingOperationDoesNothing) {
  // The last two inputs are valid JSON but not objects. Looking up a key in them would throw, so
  // they have to be recognised before func_name is read.
  const char* cases[] = {
      R"({"lval":"x","start_val":0,"end_val":5,"func":0,"duration":1})",
      R"({"func_name":"animate_sideways","lval":"x","start_val":0,"end_val":5,"func":0,
          "duration":1})",
      R"({"func_name":"explode"})",
      R"([1,2,3])",
      R"("animate")",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    GameObject o("obj", 0, 0, 10, 10, 0, true);
    EXPECT_NO_THROW(o.Invoke(json::parse(c)));
    EXPECT_EQ(UsedSlots(o), 0);
  }
}

TEST(Invoke, MalformedCommandRaisesTypeErrorAndStartsNothing) {
  // In the JSON library, id 302 means a value of the wrong type and 305 means indexing something
  // that cannot be indexed. A missing field and an unknown property name give 302 just like a
  // wrongly typed field. A colour needs at least four numbers, each fitting a byte, so 256 fails;
  // the string "red" fails earlier, at the indexing, with 305.
  const struct {
    const char* command;
    int id;
  } cases[] = {
      {R"({"func_name":7})", 302},
      {R"({"func_name":"animate","lval":"x","end_val":5,"func":0,"duration":1})", 302},
      {R"({"func_name":"animate","lval":"x","start_val":"0","end_val":5,"func":0,
           "duration":1})",
       302},
      {R"({"func_name":"animate","lval":3,"start_val":0,"end_val":5,"func":0,"duration":1})",
       302},
      {R"({"func_name":"animate_full","lval":"x","start_val":0,"end_val":5,"func":0,
           "duration":1})",
       302},
      {R"({"func_name":"animate_to","lval":"x","end_val":5,"func":null,"duration":1})", 302},
      {R"({"func_name":"animate_delta","lval":"x","delta":true,"func":0,"duration":1})", 302},
      {R"({"func_name":"animate_delta","lval":"x","delta":1,"func":0})", 302},
      {R"({"func_name":"animate_to","lval":"nothere","end_val":5,"func":0,"duration":1})", 302},
      {R"({"func_name":"animate_tint","func":0,"duration":1})", 302},
      {R"({"func_name":"animate_tint","color":[1,2,3],"func":0,"duration":1})", 302},
      {R"({"func_name":"animate_tint","color":[1,2,3,256],"func":0,"duration":1})", 302},
      {R"({"func_name":"animate_tint","color":"red","func":0,"duration":1})", 305},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    GameObject o("obj", 0, 0, 10, 10, 0, true);
    try {
      o.Invoke(json::parse(c.command));
      ADD_FAILURE() << "no error raised";
    } catch (const json::type_error& e) {
      EXPECT_EQ(e.id, c.id);
    }
    // Runs after the throw as well: all fields must be checked before a slot is claimed, or a
    // half-filled animation would remain.
    EXPECT_EQ(UsedSlots(o), 0);
  }
}

TEST(Invoke, OutOfRangeValuesAreRefusedWithOneLine) {
  // Several rows sit just outside a limit: func 8, duration 3601 and 1073741825, which is 2^30 +
  // 1. The delta 4294967296 is 2^32 and would become 0 if narrowed to 32 bits first, so the range
  // check has to come before the conversion. A tint is checked too, although it would start
  // nothing.
  const char* cases[] = {
      R"({"func_name":"animate","lval":"x","start_val":0,"end_val":5,"func":8,"duration":1})",
      R"({"func_name":"animate","lval":"x","start_val":0,"end_val":5,"func":-1,"duration":1})",
      R"({"func_name":"animate","lval":"x","start_val":0,"end_val":5,"func":0,"duration":3601})",
      R"({"func_name":"animate","lval":"x","start_val":0,"end_val":5,"func":0,"duration":-1})",
      R"({"func_name":"animate_full","lval":"x","start_val":0,"end_val":5,"delay":-0.5,"func":0,
          "duration":1})",
      R"({"func_name":"animate_full","lval":"x","start_val":0,"end_val":5,"delay":3600.5,
          "func":0,"duration":1})",
      R"({"func_name":"animate","lval":"x","start_val":1073741825,"end_val":5,"func":0,
          "duration":1})",
      R"({"func_name":"animate_to","lval":"x","end_val":-1e300,"func":0,"duration":1})",
      R"({"func_name":"animate_delta","lval":"x","delta":4294967296,"func":0,"duration":1})",
      R"({"func_name":"animate_tint","color":[1,2,3,4],"func":99,"duration":1})",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    GameObject o("obj", 0, 0, 10, 10, 0, true);
    json before = o.Properties();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(o.Invoke(json::parse(c)));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(UsedSlots(o), 0);
    EXPECT_EQ(o.Properties(), before);
    EXPECT_NE(err.find("Refused"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(Invoke, LimitsThemselvesAreAccepted) {
  Clock::Set(0);
  GameObject o("obj", 0, 0, 10, 10, 0, true);
  // The longest delay and duration add up: the start is 3600 * 1000 = 3600000 and the end is
  // another 3600000 later.
  o.Invoke(json::parse(R"({"func_name":"animate_full","lval":"x","start_val":1073741824,
                           "end_val":-1073741824,"delay":3600,"func":7,"duration":3600})"));
  ASSERT_EQ(UsedSlots(o), 1);
  EXPECT_EQ(o.Slot(0).startTime, 3600000u);
  EXPECT_EQ(o.Slot(0).endTime, 7200000u);
  EXPECT_EQ(o.Slot(0).endVal, -1073741824);
}

// The values an animation runs between, the current one included, stay within +-2^30 and the
// change between them within an int32, so it never runs the wrong way round.
TEST(Invoke, AnimationsThatCannotRunBetweenTheirValuesAreRefused) {
  // The limits are not symmetric. Going from -2^30 to 2^30 is a change of 2147483648, one more
  // than an int32 holds, while the way back is -2147483648 and just fits. The row starting at
  // 2147483647 is refused for its current value alone, though its target is 0.
  const struct {
    int x;
    const char* command;
    bool runs;
  } cases[] = {
      {0, R"({"func_name":"animate","lval":"x","start_val":-1073741824,"end_val":1073741824,
              "func":0,"duration":2})", false},
      {1073741824, R"({"func_name":"animate_delta","lval":"x","delta":1,"func":0,
                       "duration":2})", false},
      {1073741824, R"({"func_name":"animate_delta","lval":"x","delta":1073741824,"func":0,
                       "duration":2})", false},
      {2147483647, R"({"func_name":"animate_to","lval":"x","end_val":0,"func":0,
                       "duration":2})", false},
      {-1073741824, R"({"func_name":"animate_to","lval":"x","end_val":1073741824,"func":0,
                        "duration":2})", false},
      {1073741824, R"({"func_name":"animate_to","lval":"x","end_val":-1073741824,"func":0,
                       "duration":2})", true},
      {1073741824, R"({"func_name":"animate_delta","lval":"x","delta":-1073741824,"func":0,
                       "duration":2})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Clock::Set(0);
    GameObject o("obj", c.x, 0, 10, 10, 0, true);
    testing::internal::CaptureStderr();
    o.Invoke(json::parse(c.command));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(UsedSlots(o), c.runs ? 1 : 0);
    EXPECT_EQ(err.find("Refused") != std::string::npos, !c.runs) << err;
    if (!c.runs) continue;
    // Halfway it is halfway between its values.
    const Animation& a = o.Slot(0);
    o.Update(1000);
    // The sum is widened because two values of 2^30 would already overflow an int.
    EXPECT_EQ(o.Get<int>("x"), (static_cast<int64_t>(a.startVal) + a.endVal) / 2);
  }
}

}  // namespace
