/*
 * Drives RunLoop one pass or one step at a time and checks what it hands to the game, draws,
 * prints and waits for. Small rule sets record sounds, updates and watch hits, lengthen a pass by
 * moving the clock, or name a descriptor to wait on. The fixture puts a draw counter into the boot
 * scene and starts the clock at 1000, so drawing and the next render tick can be checked with
 * exact numbers. A pass goes from queued sounds to remote commands to the game's update, and draws
 * when the render tick is due. PassSleep adds a socket pair and measures real time.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/RunLoop.h"
#include "app/SignalHandlers.h"
#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/SoundEventQueue.h"
#include "display/DisplayManager.h"
#include "game/BaseSAMGame.h"
#include "rules/tron/TRONGame.h"
#include "tests/unit/TestSupport.h"

namespace {

// A rule set that records what the run loop hands it; Update can stand for a slow pass.
class RecordingGame : public BaseGame {
 public:
  // Copies the first two bytes whatever count says, so the caller's buffer must hold at least two.
  void OnSoundCommand(const uint8_t* bytes, int count) override {
    sounds.push_back({bytes[0], bytes[1], count});
  }
  void GrabFrame() override { ++grabs; }
  void Update(uint32_t ticks) override {
    updates.push_back(ticks);
    // Moves the settable clock instead of sleeping, so a slow pass costs the test no real time and
    // gives exact ticks.
    Clock::Advance(passCost);
  }
  struct Sound {
    int first, second, count;
  };
  std::vector<Sound> sounds;
  std::vector<uint32_t> updates;
  int grabs = 0;
  uint32_t passCost = 0;
};

// A rule set that reads a device: the run loop's sleep waits on what it says.
class ReadingGame : public RecordingGame {
 public:
  InputWait InputToWaitFor() const override { return wait; }
  InputWait wait;
};

// TRON's test keys, with the hits recorded instead of answered.
class RecordingBoardGame : public TRONGame {
 public:
  void OnFrameWatchHit(uint32_t checksum) override { hits.push_back(checksum); }
  std::vector<uint32_t> hits;
};

// A board rule set with no test keys of its own.
class NoKeysBoardGame : public BaseSAMGame {
 public:
  // Records hits as RecordingBoardGame does, but derives from BaseSAMGame directly, so none of
  // TRON's keys come with it.
  void OnFrameWatchHit(uint32_t checksum) override { hits.push_back(checksum); }
  std::vector<uint32_t> hits;
};

// A board rule set with test keys of its own.
class OwnKeysBoardGame : public NoKeysBoardGame {
 public:
  // The table can be swapped between events; the test sets keys anew for each case on the same
  // game and loop.
  TestKeyTable TestKeys() const override { return keys; }
  TestKeyTable keys;
};

// Counts how often the scene was drawn.
class DrawCounter : public GameObject {
 public:
  explicit DrawCounter(const std::string& name = "drawcounter")
      : GameObject(name, 0, 0, 1, 1, 0, true) {}
  void Render(SDL_Renderer* renderer) override {
    ++draws;
    GameObject::Render(renderer);
  }
  int draws = 0;
};

class RunLoopTest : public testing::Test {
 protected:
  // The counter goes in after Reset, because Reset starts the scene afresh. The clock is set last,
  // so each test begins at tick 1000 unless it sets its own.
  void SetUp() override {
    screen = std::make_unique<TestSupport::SoftwareScreen>(64, 48);
    DisplayManager::GetInstance()->SetSystemFontPath(TestSupport::DejaVuPath());
    DisplayManager::GetInstance()->Reset();
    counter = std::make_shared<DrawCounter>();
    Layer()->AddObject(counter);
    Clock::Set(1000);
  }
  // Board games register themselves; none may stay registered once its case has ended.
  void TearDown() override { BaseGame::SetInstance(nullptr); }
  // The return type is written ::Layer because this method's name hides the class inside the
  // fixture.
  std::shared_ptr<::Layer> Layer() { return DisplayManager::GetInstance()->GetLayer("bootscene"); }

  static SDL_Event Key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
    // The event is zeroed first, so the modifier state and all other fields not set below read as
    // 0.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat;
    return e;
  }

  std::unique_ptr<TestSupport::SoftwareScreen> screen;
  std::shared_ptr<DrawCounter> counter;
  DisplayConfig config;
  SoundEventQueue queue;
};

TEST_F(RunLoopTest, KeyLines) {
  struct Case {
    SDL_Event event;
    std::string printed;
  };
  // Letters count from 1 at a, and digits from 27 at 0, so 9 gives 27 + 9 = 36. Releasing Escape
  // also prints 27, the same number as the 0 key. A repeated key down and an event that is no key
  // print nothing.
  const Case cases[] = {
      {Key(SDL_KEYDOWN, SDLK_a), "{\"cmd\":\"keyDown\",\"key\":1,\"modifier\":0}\n"},
      {Key(SDL_KEYUP, SDLK_a), "{\"cmd\":\"keyUp\",\"key\":1,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_0), "{\"cmd\":\"keyDown\",\"key\":27,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_9), "{\"cmd\":\"keyDown\",\"key\":36,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_COMMA), "{\"cmd\":\"keyDown\",\"key\":72,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_MINUS), "{\"cmd\":\"keyDown\",\"key\":61,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_PERIOD), "{\"cmd\":\"keyDown\",\"key\":73,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_SLASH), "{\"cmd\":\"keyDown\",\"key\":74,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_F1), "{\"cmd\":\"keyDown\",\"key\":58,\"modifier\":0}\n"},
      {Key(SDL_KEYDOWN, SDLK_a, 1), ""},
      {Key(SDL_KEYUP, SDLK_ESCAPE), "{\"cmd\":\"keyUp\",\"key\":27,\"modifier\":0}\n"},
      {Key(SDL_MOUSEMOTION, 0), ""},
  };
  RecordingGame game;
  RunLoop loop(game, config, queue);
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    loop.HandleEvent(c.event);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.event.key.keysym.sym;
    // None of these events ends the loop, not even the release of Escape; only pressing it does.
    EXPECT_TRUE(loop.Running());
  }
}

TEST_F(RunLoopTest, EscapeAndQuitEndTheLoopSilently) {
  for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_QUIT)}) {
    // Each event gets a loop of its own, since a loop ended by the first would pass the second
    // check without doing anything.
    RecordingGame game;
    RunLoop loop(game, config, queue);
    testing::internal::CaptureStdout();
    loop.HandleEvent(Key(type, SDLK_ESCAPE));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(loop.Running());
  }
}

TEST_F(RunLoopTest, TestKeysInjectTheirWatchHitAndPrintTheirLine) {
  struct Case {
    SDL_Keycode key;
    uint32_t checksum;
    int number;
  };
  // The number is the letter's place in the alphabet, as in the key lines: d is 4 and q is 17. The
  // checksum is the value the press must hand to OnFrameWatchHit.
  const Case cases[] = {
      {SDLK_d, 0x789E027F, 4},  {SDLK_l, 0xC5A51768, 12}, {SDLK_q, 0xFE232C2B, 17},
      {SDLK_j, 0x418BE269, 10}, {SDLK_s, 0x67EB9559, 19}, {SDLK_e, 0x68F0C9AB, 5},
  };
  auto game = std::make_unique<RecordingBoardGame>();
  RunLoop loop(*game, config, queue);
  for (const Case& c : cases) {
    game->hits.clear();
    testing::internal::CaptureStdout();
    loop.HandleEvent(Key(SDL_KEYDOWN, c.key));
    // A held key sends repeats; neither this one nor the release may inject a second hit or print
    // a further key down line.
    loop.HandleEvent(Key(SDL_KEYDOWN, c.key, 1));
    loop.HandleEvent(Key(SDL_KEYUP, c.key));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "{\"cmd\":\"keyDown\",\"key\":" + std::to_string(c.number) +
                  ",\"modifier\":0}\n{\"cmd\":\"keyUp\",\"key\":" + std::to_string(c.number) +
                  ",\"modifier\":0}\n");
    EXPECT_EQ(game->hits, std::vector<uint32_t>{c.checksum});
  }
  game->hits.clear();
  testing::internal::CaptureStdout();
  // A key that is not in TRON's table must leave the recorded hits empty.
  loop.HandleEvent(Key(SDL_KEYDOWN, SDLK_a));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(game->hits.empty());
}

TEST_F(RunLoopTest, TestKeysComeFromTheRuleSet) {
  // x stands in the table twice, so one press must inject both hits in table order. d carries a
  // different checksum from TRON's, which shows that the rule set's own table is used.
  static constexpr TestKey kOwnKeys[] = {{SDLK_x, 0x11111111}, {SDLK_d, 0x22222222},
                                         {SDLK_x, 0x33333333}};
  auto game = std::make_unique<OwnKeysBoardGame>();
  RunLoop loop(*game, config, queue);
  struct Case {
    TestKeyTable keys;
    SDL_Keycode key;
    std::vector<uint32_t> hits;
  };
  const Case cases[] = {
      {kOwnKeys, SDLK_x, {0x11111111, 0x33333333}},
      {kOwnKeys, SDLK_d, {0x22222222}},
      {kOwnKeys, SDLK_q, {}},
      {TestKeyTable(), SDLK_x, {}},
  };
  for (const Case& c : cases) {
    game->keys = c.keys;
    game->hits.clear();
    testing::internal::CaptureStdout();
    loop.HandleEvent(Key(SDL_KEYDOWN, c.key));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(game->hits, c.hits) << c.key;
  }
  auto plain = std::make_unique<NoKeysBoardGame>();
  RunLoop plainLoop(*plain, config, queue);
  testing::internal::CaptureStdout();
  // These are all of TRON's test keys; a board rule set without a table must ignore every one of
  // them.
  for (SDL_Keycode key : {SDLK_d, SDLK_l, SDLK_q, SDLK_j, SDLK_s, SDLK_e})
    plainLoop.HandleEvent(Key(SDL_KEYDOWN, key));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(plain->hits.empty());
}

TEST_F(RunLoopTest, TestKeysNeedABoardGame) {
  // This game derives from BaseGame and is no board, so d prints its key line but there is nothing
  // to inject a hit into.
  RecordingGame game;
  RunLoop loop(game, config, queue);
  testing::internal::CaptureStdout();
  loop.HandleEvent(Key(SDL_KEYDOWN, SDLK_d));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{\"cmd\":\"keyDown\",\"key\":4,\"modifier\":0}\n");
}

TEST_F(RunLoopTest, OnePassDrainsEveryQueuedSoundEventInOrder) {
  RecordingGame game;
  RunLoop loop(game, config, queue);
  // Each event differs in both bytes and in length, so a swap or a loss shows. The lengths run 1,
  // 2, 3, 1, 2; the last event, for example, has the bytes 0x14 and 4 and length 2.
  for (int i = 0; i < 5; ++i) {
    SoundEvent e;
    e.bytes[0] = static_cast<uint8_t>(0x10 + i);
    e.bytes[1] = static_cast<uint8_t>(i);
    e.length = 1 + i % 3;
    queue.Push(e);
  }
  testing::internal::CaptureStdout();
  loop.DrainSoundEvents();
  // The second call finds the queue empty and must print nothing, as the expected output holds a
  // single line.
  loop.DrainSoundEvents();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Got 5 sound events to process...\n");
  ASSERT_EQ(game.sounds.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(game.sounds[i].first, 0x10 + i);
    EXPECT_EQ(game.sounds[i].second, i);
    EXPECT_EQ(game.sounds[i].count, 1 + i % 3);
  }
  EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(RunLoopTest, FrameDumpSignalsMergeIntoOneGrab) {
  InstallSignalHandlers();
  RecordingGame game;
  RunLoop loop(game, config, queue);
  testing::internal::CaptureStdout();
  // raise returns only after the handler has run, so both requests are made before the first
  // ServeFrameDump. Each signal prints its line, but the request is a single flag: the first call
  // serves it and the second finds nothing to do.
  raise(SIGUSR1);
  raise(SIGUSR1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** DUMPING DMD FRAME TO DISK ***\n*** DUMPING DMD FRAME TO DISK ***\n");
  loop.ServeFrameDump();
  loop.ServeFrameDump();
  EXPECT_EQ(game.grabs, 1);
}

// A failed write inside the handler must not change what the interrupted code reads in errno.
TEST_F(RunLoopTest, FrameDumpSignalKeepsErrno) {
  // With the descriptor closed, the handler's write fails and would set errno to EBADF. ECHILD is
  // put there beforehand as a value that such a failure cannot produce by itself.
  const int savedStdout = dup(STDOUT_FILENO);
  ASSERT_GE(savedStdout, 0);
  close(STDOUT_FILENO);
  errno = ECHILD;
  OnFrameDumpSignal(SIGUSR1);
  // errno is read before dup2 and close, since either could change it. The expectations wait until
  // stdout is back, so that a failure can be printed.
  const int after = errno;
  dup2(savedStdout, STDOUT_FILENO);
  close(savedStdout);
  EXPECT_EQ(after, ECHILD);
  EXPECT_TRUE(FrameDumpRequested());
  // The request flag belongs to the whole process and would otherwise cause a grab in a later
  // test.
  ClearFrameDumpRequest();
}

TEST_F(RunLoopTest, CrashSignalReportsAndExitsWithOne) {
  // The block runs in a child process, so the crash ends that child and not the test program. The
  // pattern is matched against the child's stderr, and 11 is SIGSEGV on Linux.
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        raise(SIGSEGV);
      },
      testing::ExitedWithCode(1), "^Error: signal 11:\n");
}

TEST_F(RunLoopTest, BackgroundIsShownOnlyWithoutVideo) {
  struct Case {
    bool videoPlaying, keepRendering, interjectedPlaying, active;
  };
  // The background is active only when all three flags are false; each flag is tried alone and
  // then all together.
  const Case cases[] = {
      {false, false, false, true}, {true, false, false, false}, {false, true, false, false},
      {false, false, true, false}, {true, true, true, false},
  };
  RecordingGame game;
  RunLoop loop(game, config, queue);
  auto background = std::make_shared<DrawCounter>("bgimage");
  Layer()->AddObject(background);
  loop.SetBackground(background);
  for (const Case& c : cases) {
    game.videoPlaying = c.videoPlaying;
    game.keepRendering = c.keepRendering;
    game.interjectedPlaying = c.interjectedPlaying;
    loop.UpdateBackground();
    EXPECT_EQ(background->Get<bool>("active"), c.active);
  }
}

// Once the start-up background is gone, another object of its name is someone else's (a
// remote client's): the loop leaves it alone.
TEST_F(RunLoopTest, AGoneBackgroundIsNotLookedUpByName) {
  RecordingGame game;
  RunLoop loop(game, config, queue);
  auto first = std::make_shared<DrawCounter>("bgimage");
  Layer()->AddObject(first);
  loop.SetBackground(first);
  Layer()->RemoveObject("bgimage");
  // The layer's reference went with RemoveObject and the test's own goes here, before a second
  // object takes the same name.
  first.reset();
  auto second = std::make_shared<DrawCounter>("bgimage");
  Layer()->AddObject(second);
  // The second object's flag is set to true and to false before a call, so a write of either value
  // by the loop would show. Trying both states of videoPlaying covers showing as well as hiding.
  for (bool playing : {true, false, true}) {
    game.videoPlaying = playing;
    second->Set<bool>("active", true);
    loop.UpdateBackground();
    EXPECT_TRUE(second->Get<bool>("active"));
    second->Set<bool>("active", false);
    loop.UpdateBackground();
    EXPECT_FALSE(second->Get<bool>("active"));
  }
}

TEST_F(RunLoopTest, CommandDispatcherRunsAfterSoundsBeforeTheSceneUpdate) {
  RecordingGame game;
  RunLoop loop(game, config, queue);
  std::vector<std::string> order;
  SoundEvent e;
  e.length = 1;
  queue.Push(e);
  // Notes how many sounds and updates the game has seen at the moment of the call. One sound and
  // no update places the dispatcher after the drain and before the game's update.
  loop.SetCommandDispatcher([&](uint32_t) {
    order.push_back("commands sounds=" + std::to_string(game.sounds.size()) +
                    " updates=" + std::to_string(game.updates.size()));
  });
  testing::internal::CaptureStdout();
  loop.RunPass();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(order, std::vector<std::string>{"commands sounds=1 updates=0"});
  EXPECT_EQ(game.updates.size(), 1u);
}

// Remote commands get what is left before the next frame, less this pass's sleep and a margin
// for the next pass's own work, and at least a millisecond so they always move on.
TEST_F(RunLoopTest, RemoteCommandsGetWhatIsLeftBeforeTheNextFrame) {
  RecordingGame game;
  RunLoop loop(game, config, queue);
  std::vector<uint32_t> budgets;
  loop.SetCommandDispatcher([&](uint32_t budget) { budgets.push_back(budget); });
  const struct {
    uint32_t ahead;  // the next render tick, ms after the pass tick; 0: due now
    uint32_t budget;
  } cases[] = {{0, 1}, {1, 1}, {6, 1}, {7, 1}, {8, 2}, {20, 14}, {33, 27}};
  // Six milliseconds are held back from the time ahead: 20 leaves 14 and 33 leaves 27. At 7
  // exactly 1 is left, and below that the result stays at the minimum of 1.
  for (const auto& c : cases) {
    Clock::Set(5000);
    loop.ResetPacing(5000 + c.ahead);
    budgets.clear();
    loop.DispatchCommands();
    EXPECT_EQ(budgets, std::vector<uint32_t>{c.budget}) << c.ahead << " ms ahead";
  }
  // Long past due (a slow pass) and a render tick across the counter's wrap.
  EXPECT_EQ(RunLoop::CommandBudget(5000, 1000), 1u);
  // Unsigned subtraction carries across the wrap: from 0xFFFFFFF0 to 10 are 26 ticks, and 26 - 6
  // leaves 20.
  EXPECT_EQ(RunLoop::CommandBudget(0xFFFFFFF0u, 10), 20u);
}

TEST_F(RunLoopTest, PacingDrawsAboutEvery33Ms) {
  RecordingGame game;
  RunLoop loop(game, config, queue);
  loop.ResetPacing(Clock::Now());
  game.passCost = 10;
  loop.RunPass();  // tick 1000, took 10 ms: next render at 1000 - 10 + 33
  EXPECT_EQ(counter->draws, 1);
  EXPECT_EQ(loop.NextRenderTick(), 1023u);
  // One tick before the render is due the pass must not draw and must leave the render tick as it
  // was.
  Clock::Set(1022);
  loop.RunPass();
  EXPECT_EQ(counter->draws, 1);
  EXPECT_EQ(loop.NextRenderTick(), 1023u);
  Clock::Set(1023);
  // By the same sum the next render falls at 1023 - 40 + 33 = 1016, which is already past when
  // this pass ends at 1063.
  game.passCost = 40;
  loop.RunPass();  // a long pass leaves the next pass due
  EXPECT_EQ(counter->draws, 2);
  Clock::Set(1070);
  game.passCost = 0;
  loop.RunPass();
  EXPECT_EQ(counter->draws, 3);
  // This pass took no time, so the next render is a full 33 ms after its own tick and not after
  // the one that was missed.
  EXPECT_EQ(loop.NextRenderTick(), 1103u);
}

TEST_F(RunLoopTest, AMainVideoHidesTheSceneButPacingGoesOn) {
  struct Case {
    bool videoPlaying, keepRendering, soundcalldumps;
    int draws;
  };
  // A playing video hides the scene only by itself; keepRendering or soundcalldumps brings the
  // drawing back.
  const Case cases[] = {
      {false, false, false, 1}, {true, false, false, 0}, {true, true, false, 1},
      {true, false, true, 1},
  };
  for (const Case& c : cases) {
    RecordingGame game;
    DisplayConfig settings;
    settings.soundcalldumps = c.soundcalldumps;
    RunLoop loop(game, settings, queue);
    game.videoPlaying = c.videoPlaying;
    game.keepRendering = c.keepRendering;
    counter->draws = 0;
    Clock::Set(5000);
    loop.ResetPacing(5000);
    loop.RunPass();
    EXPECT_EQ(counter->draws, c.draws);
    // The render tick moves on by 33 even when nothing was drawn; were it to stay, the loop would
    // find a render due on every pass of a video.
    EXPECT_EQ(loop.NextRenderTick(), 5033u);
  }
}

TEST_F(RunLoopTest, PacingSurvivesTheTickWrap) {
  RecordingGame game;
  RunLoop loop(game, config, queue);
  Clock::Set(0xFFFFFFF0u);
  loop.ResetPacing(Clock::Now());
  loop.RunPass();
  EXPECT_EQ(counter->draws, 1);
  // 0xFFFFFFF0 is 16 below the wrap, so adding 33 gives 17, or 0x11. A plain comparison of the two
  // ticks would take that for long past and draw at 0x10 too early.
  EXPECT_EQ(loop.NextRenderTick(), 0x11u);
  Clock::Set(0x10);
  loop.RunPass();
  EXPECT_EQ(counter->draws, 1);
  Clock::Set(0x11);
  loop.RunPass();
  EXPECT_EQ(counter->draws, 2);
}

// Real time, with the sleep lengthened so that what ends it shows: a full sleep is at least its
// length, an early end far less (the checks leave seconds to a loaded machine).
class PassSleep : public RunLoopTest {
 protected:
  void SetUp() override {
    RunLoopTest::SetUp();
    // The game waits on ends[0] and the test writes to ends[1], which plays the part of the
    // device.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // Takes whatever the passes print; TearDown discards it, so no test of this fixture may start
    // a capture of its own.
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    testing::internal::GetCapturedStdout();
    close(ends[0]);
    close(ends[1]);
  }
  // How long one pass took, its sleep included.
  std::chrono::milliseconds TimedPass(RunLoop& loop) {
    // Measured with steady_clock because the loop really sleeps here, while Clock stands at the
    // tick the fixture set.
    const auto start = std::chrono::steady_clock::now();
    loop.RunPass();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }
  // Empties the watched end after each case, as a byte left there would end the next case's sleep
  // early. MSG_DONTWAIT makes recv return an error once nothing is left, which ends the loop.
  void Drain() {
    char buffer[16];
    while (recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }

  int ends[2] = {-1, -1};
  ReadingGame game;
};

TEST_F(PassSleep, EndsEarlyOnlyForInput) {
  // Cases that must sleep to the end use the short sleep, to save time. Cases that must end early
  // use 30 seconds, so that anything under the 10 second limit can only be an early end.
  constexpr uint32_t kShort = 120;
  constexpr uint32_t kLong = 30000;
  constexpr std::chrono::milliseconds kEarly{10000};
  struct Case {
    const char* name;
    bool waitOnDescriptor, byteWaiting, unhandled;
    uint32_t sleep;
    bool full;
  };
  const Case cases[] = {
      {"nothing to wait on", false, false, false, kShort, true},
      {"nothing to wait on, a byte on an unwatched descriptor", false, true, false, kShort, true},
      {"nothing arrives", true, false, false, kShort, true},
      {"a byte waits", true, true, false, kLong, false},
      {"read bytes wait to be handled", true, false, true, kLong, false},
      {"read bytes wait, no descriptor", false, false, true, kLong, false},
  };
  RunLoop loop(game, config, queue);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an empty wait in each case, or a descriptor added by an earlier one would still
    // be watched.
    game.wait = InputWait{};
    if (c.waitOnDescriptor) game.wait.Add(ends[0]);
    game.wait.unhandled = c.unhandled;
    if (c.byteWaiting) {
      ASSERT_EQ(write(ends[1], "x", 1), 1);
    }
    loop.SetPassSleep(c.sleep);
    const std::chrono::milliseconds took = TimedPass(loop);
    // The measured time is cut down to whole milliseconds, so a full sleep is allowed to read one
    // less.
    if (c.full)
      EXPECT_GE(took.count(), c.sleep - 1);
    else
      EXPECT_LT(took, kEarly);
    Drain();
  }
}

TEST_F(PassSleep, EndsWhenAByteComesDuringIt) {
  RunLoop loop(game, config, queue);
  // A negative descriptor, as of a device that is not open, must not be added; the count of 1
  // shows that only the socket is watched.
  game.wait.Add(-1);
  game.wait.Add(ends[0]);
  ASSERT_EQ(game.wait.count, 1u);
  loop.SetPassSleep(30000);
  std::thread board([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "x", 1), 1);
  });
  const std::chrono::milliseconds took = TimedPass(loop);
  // The thread uses the fixture's sockets, so it has to end before the test does.
  board.join();
  EXPECT_LT(took.count(), 10000);
  // Shows that the pass was really asleep when the byte came, 50 ms in; a pass that did not wait
  // at all would stay far below this.
  EXPECT_GE(took.count(), 49);
}

TEST_F(RunLoopTest, UpdatesGetThePassTick) {
  RecordingGame game;
  RunLoop loop(game, config, queue);
  game.passCost = 7;
  loop.ResetPacing(Clock::Now());
  loop.RunPass();
  loop.RunPass();
  // The first Update gets 1000 although it moves the clock by 7 itself, and the second pass then
  // starts at 1007. The sleep between them does not show, as it leaves the test's clock alone.
  EXPECT_EQ(game.updates, (std::vector<uint32_t>{1000, 1007}));
}

}  // namespace
