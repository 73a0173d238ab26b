/*
 * Drives the named, delayed actions of BaseGame by hand: a test schedules under a name, moves the
 * static Clock and calls Pass, which hands the current tick to Update. Callbacks leave their
 * traces in the run log or in locals, and the tests also look into game.actions to see which
 * entries remain. A second fixture puts a "lamp" object on the "bootscene" layer for the timed
 * deactivate and pause calls. The last tests cover the process-wide game pointer, which has to be
 * cleared again before a registered local game is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "game/BaseGame.h"

namespace {

// The using-declaration makes SetInstance callable from the tests as a public member of TestGame.
struct TestGame : BaseGame {
  using BaseGame::SetInstance;
};

// GoogleTest builds a new fixture for each test, so the game and run log start empty; only static
// state such as the Clock carries over.
class Actions : public ::testing::Test {
 protected:
  // Due ticks in the tests below count from 1000 unless a test sets the clock itself.
  void SetUp() override { Clock::Set(1000); }

  // Schedules an action that appends its name to the run log.
  void Schedule(const std::string& name, int delay) {
    // The name is captured by value because the callback runs after Schedule has returned, when a
    // captured reference could dangle.
    game.ScheduleAction(name, delay, [this, name](void*) { runs.push_back(name); });
  }
  // Does not move the clock, so two passes in a row see the same tick.
  void Pass() { game.Update(Clock::Now()); }

  TestGame game;
  std::vector<std::string> runs;
};

// Scheduled at 1000 with delay 50, the action is due at 1050: the pass at 1049 leaves it, the one
// at 1050 runs and removes it.
TEST_F(Actions, RunsOnceAtItsDueTick) {
  Schedule("x", 50);
  Clock::Advance(49);
  Pass();
  EXPECT_TRUE(runs.empty());
  Clock::Advance(1);
  Pass();
  EXPECT_EQ(runs, std::vector<std::string>{"x"});
  EXPECT_EQ(game.actions.count("x"), 0u);
  Clock::Advance(1000);
  Pass();
  EXPECT_EQ(runs.size(), 1u);
}

// The due ticks are 1010, 1030 and 1020, so the expected order shows that names decide, not due
// times.
TEST_F(Actions, DueActionsRunInNameOrder) {
  Schedule("beta", 10);
  Schedule("alpha", 30);
  Schedule("gamma", 20);
  Clock::Advance(30);
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_TRUE(game.actions.empty());
}

TEST_F(Actions, ArgumentIsPassedThrough) {
  int target = 0;
  game.ScheduleAction(
      "arg", 0, [](void* a) { ++*static_cast<int*>(a); }, &target);
  Clock::Advance(1);
  Pass();
  EXPECT_EQ(target, 1);
}

// The first action would be due at 1100; scheduling again at 1050 moves the entry to 1150, so the
// pass at 1100 runs nothing.
TEST_F(Actions, SchedulingANameAgainReplacesIt) {
  game.ScheduleAction("x", 100, [this](void*) { runs.push_back("first"); });
  Clock::Advance(50);
  game.ScheduleAction("x", 100, [this](void*) { runs.push_back("second"); });
  Clock::Advance(50);
  Pass();
  EXPECT_TRUE(runs.empty());
  Clock::Advance(50);
  Pass();
  EXPECT_EQ(runs, std::vector<std::string>{"second"});
}

// Three passes per delay, at the due tick, 1 later and 11 later, catch an entry that would run
// twice.
TEST_F(Actions, ShortDelaysRunOnlyOnce) {
  for (int delay : {0, 1, 2}) {
    SCOPED_TRACE(delay);
    runs.clear();
    Schedule("quick", delay);
    Clock::Advance(delay);
    Pass();
    Clock::Advance(1);
    Pass();
    Clock::Advance(10);
    Pass();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(game.actions.count("quick"), 0u);
  }
}

TEST_F(Actions, ReArmingInsideTheCallbackRepeats) {
  int count = 0;
  // The callback names itself through the reference to tick, so tick must outlive every pass that
  // can run it.
  std::function<void(void*)> tick = [&](void*) {
    ++count;
    game.ScheduleAction("show", 100, tick);
  };
  game.ScheduleAction("show", 100, tick);
  for (int i = 0; i < 100; ++i) {
    Clock::Advance(10);
    Pass();
  }
  // 100 steps of 10 ticks reach 2000, with runs at 1100, 1200 and so on up to 2000; the last one
  // sets the next due tick to 2100.
  EXPECT_EQ(count, 10);
  EXPECT_EQ(game.actions.count("show"), 1u);
  EXPECT_EQ(game.actions.at("show").due, Clock::Now() + 100);
}

// The clock stands still, so the re-armed entry is due at once; it must still wait for the next
// pass, or Update would never return.
TEST_F(Actions, ReArmingWithNoDelayRunsOncePerPass) {
  int count = 0;
  std::function<void(void*)> again = [&](void*) {
    ++count;
    game.ScheduleAction("again", 0, again);
  };
  game.ScheduleAction("again", 0, again);
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_EQ(count, 5);
  EXPECT_EQ(game.actions.count("again"), 1u);
}

// Both new entries are due at once. "z" sorts after the running "m" and is still reached, while
// "a" sorts before it and waits for the next pass.
TEST_F(Actions, AnActionAddedUnderALaterNameRunsInTheSameWalk) {
  game.ScheduleAction("m", 0, [this](void*) {
    runs.push_back("m");
    Schedule("z", 0);
    Schedule("a", 0);
  });
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"m", "z"}));
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"m", "z", "a"}));
  EXPECT_TRUE(game.actions.empty());
}

TEST_F(Actions, CancelOutsideCallbacksAlwaysRemoves) {
  for (uint32_t later : {0u, 1u, 2u, 3u, 4000u}) {
    SCOPED_TRACE(later);
    Schedule("x", 5000);
    Clock::Advance(later);
    game.CancelAction("x");
    EXPECT_EQ(game.actions.count("x"), 0u);
  }
  // Cancelling a name that has no entry is allowed and changes nothing.
  game.CancelAction("never-scheduled");
  Clock::Advance(10000);
  Pass();
  EXPECT_TRUE(runs.empty());
}

// While callbacks run, runningActions is set and CancelAction leaves the entries alone, even one
// just re-armed. At tick 1001 "canceller" is set for 1101 and "other" stays due at 1500, so the
// pass at 1501 runs both in name order.
TEST_F(Actions, CancelInsideACallbackIsRefused) {
  Schedule("other", 500);
  game.ScheduleAction("canceller", 0, [this](void*) {
    EXPECT_TRUE(game.runningActions);
    game.CancelAction("other");
    game.CancelAction("canceller");
    game.ScheduleAction("canceller", 100, [this](void*) { runs.push_back("canceller"); });
    game.CancelAction("canceller");
  });
  Clock::Advance(1);
  Pass();
  EXPECT_FALSE(game.runningActions);
  EXPECT_EQ(game.actions.count("other"), 1u);
  EXPECT_EQ(game.actions.count("canceller"), 1u);
  Clock::Advance(500);
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"canceller", "other"}));
}

// An empty std::function would throw when called; the pass instead drops the entry with one line
// on stderr that names it, and goes on to "full".
TEST_F(Actions, AnActionWithoutCallableIsDropped) {
  game.ScheduleAction("empty", 10, nullptr);
  Schedule("full", 10);
  Clock::Advance(10);
  testing::internal::CaptureStderr();
  Pass();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("empty"), std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(runs, std::vector<std::string>{"full"});
  EXPECT_TRUE(game.actions.empty());
}

// 0xFFFFFFF0 + 100 wraps to 0x54. A plain "now >= due" would already fire at 0xFFFFFFFF, only 15
// ticks after scheduling.
TEST_F(Actions, DueTicksSurviveTheClockWrap) {
  Clock::Set(0xFFFFFFF0u);
  Schedule("wrap", 100);
  Clock::Set(0xFFFFFFFFu);
  Pass();
  EXPECT_TRUE(runs.empty());
  Clock::Set(0x53u);
  Pass();
  EXPECT_TRUE(runs.empty());
  Clock::Set(0x54u);
  Pass();
  EXPECT_EQ(runs, std::vector<std::string>{"wrap"});
}

TEST_F(Actions, TheRunningCallableSurvivesItsOwnReplacement) {
  auto marker = std::make_shared<int>(7);
  int seen = 0;
  game.ScheduleAction("self", 0, [this, marker, &seen](void*) {
    game.ScheduleAction("self", 50, [](void*) {});
    seen = *marker;
  });
  // With the local pointer gone, only the callable's capture keeps the value 7 alive, so reading
  // it after the replacement needs the running callable to be kept.
  marker.reset();
  Pass();
  EXPECT_EQ(seen, 7);
}

class SceneActions : public Actions {
 protected:
  void SetUp() override {
    Actions::SetUp();
    layer = DisplayManager::GetInstance()->CreateLayer("bootscene", 0);
    object = std::make_shared<GameObject>("lamp", 0, 0, 10, 10, 0, true);
    layer->AddObject(object);
  }
  // These own references let a test inspect the lamp after it or its layer has been removed.
  std::shared_ptr<Layer> layer;
  std::shared_ptr<GameObject> object;
};

TEST_F(SceneActions, DeactivateObjectAfterSwitchesItOff) {
  game.DeactivateObjectAfter(2000, "lamp");
  Clock::Advance(1999);
  Pass();
  EXPECT_TRUE(object->Get<bool>("active"));
  Clock::Advance(1);
  Pass();
  EXPECT_FALSE(object->Get<bool>("active"));
  EXPECT_TRUE(game.actions.empty());
}

// Both requests use the name "deactivate_lamp", so the second replaces the first and the due tick
// moves from 1100 to 1500.
TEST_F(SceneActions, ASecondRequestReplacesTheFirst) {
  game.DeactivateObjectAfter(100, "lamp");
  game.DeactivateObjectAfter(500, "lamp");
  EXPECT_EQ(game.actions.count("deactivate_lamp"), 1u);
  Clock::Advance(100);
  Pass();
  EXPECT_TRUE(object->Get<bool>("active"));
  Clock::Advance(400);
  Pass();
  EXPECT_FALSE(object->Get<bool>("active"));
}

// The callbacks find the object by name when they run. The removed lamp, still held by the
// fixture, therefore keeps both flags as they were.
TEST_F(SceneActions, AnObjectGoneInTheMeantimeIsSkipped) {
  game.DeactivateObjectAfter(2000, "lamp");
  game.PauseObjectFor(2000, "lamp");
  EXPECT_TRUE(object->Get<bool>("paused"));
  layer->RemoveObject("lamp");
  Clock::Advance(2000);
  Pass();
  EXPECT_TRUE(object->Get<bool>("active"));
  EXPECT_TRUE(object->Get<bool>("paused"));
  EXPECT_TRUE(game.actions.empty());
}

// With the whole layer gone the resume action has nowhere to look; it is used up without touching
// the lamp.
TEST_F(SceneActions, AMissingLayerIsSkipped) {
  game.PauseObjectFor(10, "lamp");
  DisplayManager::GetInstance()->RemoveLayer("bootscene");
  Clock::Advance(10);
  Pass();
  EXPECT_TRUE(object->Get<bool>("paused"));
  EXPECT_TRUE(game.actions.empty());
}

TEST_F(SceneActions, PauseObjectForPausesAtOnceAndResumes) {
  game.PauseObjectFor(300, "lamp");
  EXPECT_TRUE(object->Get<bool>("paused"));
  Clock::Advance(299);
  Pass();
  EXPECT_TRUE(object->Get<bool>("paused"));
  Clock::Advance(1);
  Pass();
  EXPECT_FALSE(object->Get<bool>("paused"));
}

// No "ghost" exists at the time of the call, yet the resume is scheduled, and it acts on the
// object added under that name afterwards.
TEST_F(SceneActions, PausingAMissingObjectStillSchedules) {
  game.PauseObjectFor(300, "ghost");
  EXPECT_EQ(game.actions.count("unpause_ghost"), 1u);
  layer->AddObject(std::make_shared<GameObject>("ghost", 0, 0, 1, 1, 0, true));
  layer->FindObject("ghost")->Set("paused", true);
  Clock::Advance(300);
  Pass();
  EXPECT_FALSE(layer->FindObject("ghost")->Get<bool>("paused"));
}

TEST(GameInstance, APlainGameIsMadeWhenNoneIsRegistered) {
  BaseGame* first = BaseGame::GetInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BaseGame::GetInstance(), first);
  EXPECT_EQ(first->videoWindow, "0,0,1280,390");
  EXPECT_EQ(first->videoLayer, 1000);
}

TEST(GameInstance, ARuleSetRegistersItself) {
  TestGame game;
  TestGame::SetInstance(&game);
  EXPECT_EQ(BaseGame::GetInstance(), &game);
  // Cleared before the local game goes out of scope, or the static pointer would be left dangling.
  TestGame::SetInstance(nullptr);
}

// The plain game stays the process's own: a rule set registered and cleared again does not
// drop it, and no second one is made.
TEST(GameInstance, ThePlainGameOutlivesARegistration) {
  // Without a registration GetInstance returns the plain game, which the last line compares
  // against.
  TestGame::SetInstance(nullptr);
  BaseGame* plain = BaseGame::GetInstance();
  {
    TestGame game;
    TestGame::SetInstance(&game);
    EXPECT_EQ(BaseGame::GetInstance(), &game);
    TestGame::SetInstance(nullptr);
  }
  EXPECT_EQ(BaseGame::GetInstance(), plain);
}

}  // namespace
