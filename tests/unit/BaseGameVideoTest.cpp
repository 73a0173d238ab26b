#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "game/BaseGame.h"
#include "tests/unit/StandInPlayer.h"
#include "tests/unit/TestSupport.h"

namespace {

using Args = std::vector<std::string>;
using TestSupport::Stdout;

// Overrides nothing, so the tests exercise BaseGame's own behaviour.
struct TestGame : BaseGame {};

// First word of each expected command line, because a recorded argument vector starts with the
// program itself.
const std::string kPlayer = TestSupport::StandInPlayer::Path();

// True once the child has been reaped by someone (no such child of ours any more).
bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// SIGKILL cannot be caught or ignored, so the blocking waitpid that follows returns soon.
// Afterwards Reaped(pid) is true.
void KillChild(pid_t pid) {
  // Zero and negative ids address process groups in kill, so passing them on could end the test
  // process itself.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Builds the argument vector expected for a main video. The optional --loop comes straight after
// the program and the path comes last, which is why other tests can identify a video by the
// vector's back().
Args MainLine(const std::string& path, bool loop, const std::string& window,
              const std::string& orientation, int layer) {
  Args args{kPlayer};
  if (loop) args.push_back("--loop");
  Args rest{"-n",
            "-1",
            "--no-osd",
            "--fps",
            "30",
            "--win",
            window,
            "--aspect-mode",
            "stretch",
            "--orientation",
            orientation,
            "--threshold",
            "0",
            "--video_fifo",
            "1",
            "--layer",
            std::to_string(layer),
            path};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

class Videos : public ::testing::Test {
 protected:
  void SetUp() override {
    // The starting time explains the "[1000]" prefixes in the expected output and the kill times
    // worked out from it.
    Clock::Set(1000);
  }

  // A test may stop early with players still running for up to 30 seconds. The main player, the
  // replaced ones still waiting for their delayed kill and the interjected one are tracked
  // separately, so each kind is ended here, before the next test looks for children.
  void TearDown() override {
    game.StopVideo();
    for (pid_t pid : game.Players().PendingKills()) KillChild(pid);
    if (game.interjectedPlaying) KillChild(game.Players().InterjectedPid());
  }

  // Runs passes on the frozen clock until the condition holds; false after 10 s.
  bool PassUntil(const std::function<bool()>& done) {
    // 1000 rounds of 10 ms make the 10 s limit. The condition is tested after Update, so at least
    // one pass runs even when it already holds, and the clock stands still, so no delayed action
    // falls due through waiting.
    for (int i = 0; i < 1000; ++i) {
      game.Update(Clock::Now());
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void PlayFor(int seconds) { player.PlayFor(seconds); }

  // The argument vector the stand-in recorded, once it has written it.
  Args ArgsOf(pid_t pid) { return player.WaitFor(pid).argv; }

  // Starts a main video, drawn over the scene, whose player plays until it is killed;
  // returns its id once it runs.
  pid_t StartPlaying(const std::string& path, bool* done) {
    // 30 seconds outlasts the 10 seconds of PassUntil, so the player cannot end by itself while a
    // test waits on it.
    PlayFor(30);
    game.PlayVideo(
        path, false, [done] { *done = true; }, true);
    EXPECT_EQ(ArgsOf(game.Players().MainPid()).back(), path);
    return game.Players().MainPid();
  }

  // Members are destroyed in reverse order, so the game goes before the player and the directory
  // its launches depend on.
  TestSupport::TempDir dir;
  TestSupport::StandInPlayer player;
  TestGame game;
};

TEST_F(Videos, MainCommandLines) {
  struct Case {
    std::string path;
    bool loop;
    std::string window, orientation;
    int layer;
  };
  // Covers a path with a space, which must arrive as one argument, and an empty path, which must
  // still arrive as an empty last argument.
  const Case cases[] = {
      {"/boot/assets/Events/Intro.mp4", false, "0,0,1280,390", "0", 1000},
      {"/media/loop clip.mp4", true, "0,0,1366,768", "180", 1000},
      {"", false, "10,20,300,400", "0", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    game.videoWindow = c.window;
    game.videoOrientation = c.orientation;
    game.videoLayer = c.layer;
    // A request for the path held here is ignored. Setting it to a value outside the table makes
    // each case launch whatever the order, including the empty path, which equals the initial
    // value.
    game.currentVideoPath = "something else";
    game.PlayVideo(c.path, c.loop);
    ASSERT_TRUE(game.videoPlaying);
    EXPECT_EQ(ArgsOf(game.Players().MainPid()), MainLine(c.path, c.loop, c.window, c.orientation, c.layer));
    // A player still running at the next request would count as replaced, and that raises the
    // layer by one: the last case would then show 43 instead of 42.
    ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; }));
  }
}

TEST_F(Videos, AVideoThatEndsRunsItsCallbackOnce) {
  int done = 0;
  const std::string started = Stdout([&] {
    game.PlayVideo(
        "/v/a.mp4", false, [&] { ++done; }, true);
  });
  // The current path in the first line is the one held before the request, hence empty here.
  EXPECT_EQ(started,
            "[1000] Got video play request for /v/a.mp4 (current video path is )\n"
            "[1000] Playing video /v/a.mp4    layer=1000\n");
  EXPECT_TRUE(game.keepRendering);
  EXPECT_EQ(done, 0);
  // The capture surrounds the whole wait, so it also shows that passes made while the player still
  // runs print nothing.
  std::string reaped = Stdout([&] { ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; })); });
  EXPECT_EQ(reaped,
            "Video done playing... doing cleanup routine\n"
            "Video done playing... calling callback\n"
            "[1000] Video done playing... end of routine\n");
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(game.keepRendering);
  // The path outlives the video. This is what makes a repeated request for it a no-op later.
  EXPECT_EQ(game.currentVideoPath, "/v/a.mp4");
  // One more pass after the end must not find the finished video again and repeat the callback.
  game.Update(Clock::Now());
  EXPECT_EQ(done, 1);
}

// The ignored request is compared with the last accepted path, not with a running video: it is
// refused even though the first player has ended. Accepting another path in between makes the
// first one playable again.
TEST_F(Videos, TheLastAcceptedPathIsIgnored) {
  game.PlayVideo("/v/a.mp4");
  const pid_t first = game.Players().MainPid();
  ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; }));
  bool called = false;
  EXPECT_EQ(Stdout([&] { game.PlayVideo("/v/a.mp4", false, [&] { called = true; }); }), "");
  EXPECT_FALSE(game.videoPlaying);
  game.PlayVideo("/v/b.mp4");
  ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; }));
  game.PlayVideo("/v/a.mp4");
  EXPECT_TRUE(game.videoPlaying);
  EXPECT_NE(game.Players().MainPid(), first);
  EXPECT_EQ(ArgsOf(game.Players().MainPid()).back(), "/v/a.mp4");
  ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; }));
  // The ignored request's callback was not kept for later either, although a video with the same
  // path has since played to its end.
  EXPECT_FALSE(called);
}

// On replacement the new player starts at once while the old one keeps running until a scheduled
// action kills it 4000 ms later: requested at 2000, killed at 6000. Both processes exist in
// between, the new one a layer higher.
TEST_F(Videos, AReplacedPlayerIsKilledLater) {
  bool oldDone = false;
  const pid_t old = StartPlaying("/v/a.mp4", &oldDone);
  Clock::Set(2000);
  bool newDone = false;
  const std::string out =
      Stdout([&] { game.PlayVideo("/v/b.mp4", false, [&] { newDone = true; }); });
  EXPECT_EQ(out,
            "[2000] Got video play request for /v/b.mp4 (current video path is /v/a.mp4)\n"
            "[2000] Stopping current video (delayed) pid = " +
                std::to_string(old) +
                "\n"
                "[2000] Playing video /v/b.mp4    layer=1001\n");
  const pid_t current = game.Players().MainPid();
  EXPECT_NE(current, old);
  EXPECT_EQ(game.Players().PendingKillPid(), old);
  EXPECT_EQ(ArgsOf(current), MainLine("/v/b.mp4", false, "0,0,1280,390", "0", 1001));
  ASSERT_EQ(game.actions.size(), 1u);
  const std::string killName = game.actions.begin()->first;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(killName.rfind("kill_vid_", 0), 0u);
  // The prefix has 9 characters, so 10 more follow it.
  EXPECT_EQ(killName.size(), 19u);

  // One millisecond before the kill is due, 2000 + 4000 - 1, the old player must still run.
  Clock::Set(5999);
  game.Update(Clock::Now());
  // With WNOHANG the probe returns 0 for a running child and leaves it alone. On an ended child it
  // would collect it, so it is used where the child is expected to be running or already gone.
  EXPECT_FALSE(Reaped(old));
  Clock::Set(6000);
  const std::string killed = Stdout([&] { game.Update(Clock::Now()); });
  EXPECT_EQ(killed, "[6000] KILLING VIDEO NOW " + std::to_string(old) +
                        "\nPID = " + std::to_string(old) + "\n[6000] Video killed\n");
  // True only if the same pass that sent the kill also waited for the process; a mere signal would
  // leave a zombie that this probe collects, returning false.
  EXPECT_TRUE(Reaped(old));
  EXPECT_TRUE(game.actions.empty());
  EXPECT_TRUE(game.Players().PendingKills().empty());
  EXPECT_TRUE(game.videoPlaying);
  EXPECT_EQ(game.Players().MainPid(), current);
  // The replacement is ended from outside, which the game treats like any other end of the main
  // video: its callback runs.
  kill(current, SIGTERM);
  ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; }));
  EXPECT_TRUE(newDone);
  // Replacing a video drops its callback, so neither the replacement nor the later kill may run
  // it.
  EXPECT_FALSE(oldDone);
  EXPECT_EQ(game.videoLayer, 1001);
}

TEST_F(Videos, ACallbackMayStartTheNextVideo) {
  int secondDone = 0;
  game.PlayVideo("/v/a.mp4", false, [&] {
    // Takes effect for the second player, which has to keep running while it is inspected below.
    PlayFor(30);
    game.PlayVideo("/v/b.mp4", false, [&] { ++secondDone; });
  });
  // Waiting for videoPlaying to turn false would not work here: the callback sets it again within
  // the same Update.
  ASSERT_TRUE(PassUntil([&] { return game.currentVideoPath == "/v/b.mp4"; }));
  EXPECT_TRUE(game.videoPlaying);
  // The first video no longer counts as playing when its callback runs, so the second is a fresh
  // start and not a replacement, and the layer stays at 1000.
  EXPECT_EQ(game.videoLayer, 1000);
  // The callback stored from inside the first callback must survive the rest of the first video's
  // end routine.
  EXPECT_TRUE(static_cast<bool>(game.videoDoneCallback));
  EXPECT_EQ(ArgsOf(game.Players().MainPid()).back(), "/v/b.mp4");
  kill(game.Players().MainPid(), SIGTERM);
  ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; }));
  EXPECT_EQ(secondDone, 1);
}

TEST_F(Videos, StopVideoKillsWithoutCallback) {
  EXPECT_EQ(Stdout([&] { game.StopVideo(); }), "");
  bool called = false;
  const pid_t pid = StartPlaying("/v/a.mp4", &called);
  EXPECT_EQ(Stdout([&] { game.StopVideo(); }), "");
  EXPECT_FALSE(game.videoPlaying);
  // StopVideo kills and collects the player before it returns, with no pass needed, unlike a
  // replacement.
  EXPECT_TRUE(Reaped(pid));
  EXPECT_TRUE(game.keepRendering);
  EXPECT_EQ(game.currentVideoPath, "/v/a.mp4");
  game.Update(Clock::Now());
  EXPECT_FALSE(called);
}

TEST_F(Videos, APlayerReapedElsewhereCountsAsEnded) {
  bool done = false;
  // KillChild collects the process, so the game's own wait can no longer find it. That failure has
  // to count as an end, or the video would seem to play for ever.
  KillChild(StartPlaying("/v/a.mp4", &done));
  game.Update(Clock::Now());
  EXPECT_FALSE(game.videoPlaying);
  EXPECT_TRUE(done);
}

// True when this process has no child at all, ended or running.
bool NoChildren() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// A program that cannot be run makes no process: the command line comes from the parent at
// once, and the very next reaping step ends the video as if its player had exited.
TEST_F(Videos, AMissingPlayerReportsItsCommandAndEnds) {
  // Nothing creates this file in the temporary directory, so starting it fails with "No such file
  // or directory".
  BaseGame::SetVideoPlayer(dir.File("no-player"));
  bool called = false;
  testing::internal::CaptureStderr();
  const std::string out = Stdout([&] {
    game.PlayVideo("/v/a.mp4", false, [&] { called = true; });
  });
  const std::string err = testing::internal::GetCapturedStderr();
  // The expected line is the normal command line with the program's path exchanged, joined by
  // single spaces.
  std::string command = "[1000] Executing command:";
  for (const std::string& arg : MainLine("/v/a.mp4", false, "0,0,1280,390", "0", 1000))
    command += " " + (arg == kPlayer ? dir.File("no-player") : arg);
  EXPECT_NE(out.find(command + "\n"), std::string::npos) << out;
  EXPECT_EQ(out,
            "[1000] Got video play request for /v/a.mp4 (current video path is )\n"
            "[1000] Playing video /v/a.mp4    layer=1000\n" +
                command + "\n");
  EXPECT_EQ(err, "Video player " + dir.File("no-player") +
                     " could not be started: No such file or directory\n");
  EXPECT_TRUE(NoChildren());
  // The failed start still counts as playing until the next pass, so the caller's callback does
  // not run inside PlayVideo.
  EXPECT_TRUE(game.videoPlaying);
  EXPECT_FALSE(called);
  // Moving the clock shows that the end line carries the time of the reaping pass, 1500, and not
  // that of the launch.
  Clock::Set(1500);
  EXPECT_EQ(Stdout([&] { game.Update(Clock::Now()); }),
            "Video done playing... doing cleanup routine\n"
            "Video done playing... calling callback\n"
            "[1500] Video done playing... end of routine\n");
  EXPECT_TRUE(called);
  EXPECT_FALSE(game.videoPlaying);
}

TEST_F(Videos, ThePlayerGetsNoDescriptorAboveTwo) {
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // Neither open without O_CLOEXEC nor dup2 marks its descriptor close-on-exec, so both would
  // reach the player unless the launch closes them. Number 60 leaves a gap, so closing just the
  // first few would not be enough.
  ASSERT_EQ(dup2(fd, 60), 60);
  game.PlayVideo("/v/a.mp4");
  const pid_t pid = game.Players().MainPid();
  ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying; }));
  const std::vector<int> fds = player.WaitFor(pid).fds;
  // An empty list would let the loop below pass without checking anything.
  EXPECT_FALSE(fds.empty());
  for (const int open : fds) {
    EXPECT_NE(open, 60);
    EXPECT_NE(open, fd);
  }
}

TEST_F(Videos, KillVideoOnlySignalsAWaitingPlayer) {
  EXPECT_EQ(Stdout([&] { game.KillVideo(nullptr); }),
            "EEEE: I was instructed to kill a video, but the supplied pid is null\n");
  // A child the game did not launch, so its id is not among the players waiting to be killed.
  const pid_t stranger = fork();
  if (stranger == 0) {
    pause();
    // _exit skips the exit handlers and output buffers copied from the test process.
    _exit(0);
  }
  ASSERT_GT(stranger, 0);
  const std::string out =
      Stdout([&] { game.KillVideo(reinterpret_cast<void*>(static_cast<intptr_t>(stranger))); });
  // The announcement is printed even for an id that is then not signalled.
  EXPECT_NE(out.find("KILLING VIDEO NOW " + std::to_string(stranger)), std::string::npos);
  // A result of 0 means the child exists and has not changed state, so no kill reached it.
  EXPECT_EQ(waitpid(stranger, nullptr, WNOHANG), 0);
  // TearDown does not know this process, so the test ends it itself.
  KillChild(stranger);
}

TEST_F(Videos, InterjectedClipRunsItsCallbackAfterItEnds) {
  PlayFor(30);
  // Starting an interjected clip must remove an action of this name, which the empty action list
  // below confirms.
  game.ScheduleAction("interjected_safety_cutoff", 100, [](void*) {});
  int done = 0;
  std::string out =
      Stdout([&] { EXPECT_TRUE(game.InterjectVideo("/v/clip.mp4", [&] { ++done; })); });
  EXPECT_EQ(out, "Interjecting video /v/clip.mp4\n");
  EXPECT_TRUE(game.interjectedPlaying);
  EXPECT_TRUE(game.actions.empty());
  // The interjected command line has no window, aspect, orientation or fifo options, and its layer
  // 900 lies below the main video's 1000.
  EXPECT_EQ(ArgsOf(game.Players().InterjectedPid()), (Args{kPlayer, "-n", "-1", "--no-osd", "--fps", "30",
                                               "--layer", "900", "/v/clip.mp4"}));

  // While one clip plays, a second request returns false, prints nothing and loses its callback.
  bool refused = false;
  EXPECT_EQ(
      Stdout([&] { EXPECT_FALSE(game.InterjectVideo("/v/other.mp4", [&] { refused = true; })); }),
      "");
  game.Update(Clock::Now());
  EXPECT_EQ(done, 0);
  // Scheduled again to show that the end of a clip removes it as well as the start.
  game.ScheduleAction("interjected_safety_cutoff", 100, [](void*) {});
  kill(game.Players().InterjectedPid(), SIGTERM);
  out = Stdout([&] { ASSERT_TRUE(PassUntil([&] { return !game.interjectedPlaying; })); });
  EXPECT_EQ(out,
            "Interjected video done playing... calling callback\n"
            "Interjected video done playing... end of routine\n");
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(refused);
  EXPECT_TRUE(game.actions.empty());
  // With no clip playing, the end routine does nothing, so a late call is harmless.
  EXPECT_EQ(Stdout([&] { game.OnInterjectedVideoDone(); }), "");
}

TEST_F(Videos, AnInterjectedCallbackMayInterjectAgain) {
  int second = 0;
  // The inner request would be refused while a clip counts as playing, so the flag must be cleared
  // before the callback runs. The rest of the outer end routine must then leave the new clip's
  // callback in place.
  game.InterjectVideo("/v/one.mp4",
                      [&] { EXPECT_TRUE(game.InterjectVideo("/v/two.mp4", [&] { ++second; })); });
  ASSERT_TRUE(PassUntil([&] { return second == 1; }));
  EXPECT_FALSE(game.interjectedPlaying);
}

TEST_F(Videos, AMissingInterjectedPlayerEndsSilently) {
  BaseGame::SetVideoPlayer(dir.File("no-player"));
  game.ScheduleAction("interjected_safety_cutoff", 100, [](void*) {});
  bool called = false;
  testing::internal::CaptureStderr();
  const std::string out = Stdout([&] {
    EXPECT_TRUE(game.InterjectVideo("/v/clip.mp4", [&] { called = true; }));
  });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Video player " + dir.File("no-player") +
                " could not be started: No such file or directory\n");
  // A main video reports its command line when the start fails; an interjected clip does not.
  EXPECT_EQ(out.find("Executing command"), std::string::npos);
  EXPECT_EQ(out, "Interjecting video /v/clip.mp4\n");
  EXPECT_TRUE(NoChildren());
  // As with a main video, the end is left to the next pass.
  EXPECT_TRUE(game.interjectedPlaying);
  EXPECT_TRUE(game.actions.empty());
  EXPECT_FALSE(called);
  game.ScheduleAction("interjected_safety_cutoff", 100, [](void*) {});
  EXPECT_EQ(Stdout([&] { game.Update(Clock::Now()); }),
            "Interjected video done playing... calling callback\n"
            "Interjected video done playing... end of routine\n");
  EXPECT_TRUE(called);
  EXPECT_FALSE(game.interjectedPlaying);
  EXPECT_TRUE(game.actions.empty());
}

// A player that ends by itself badly says how, with its id; one the program kills says nothing.
TEST_F(Videos, HowAPlayerEndedIsReported) {
  // The first two end without the game asking for it and may be reported; in the last two the game
  // itself kills the player and stays silent.
  enum class End { Exits, Terminated, Stopped, Replaced };
  struct Case {
    const char* name;
    bool interjected;
    End end;
    int status;
    std::string line;  // "%d" stands for the player's id
  };
  const Case cases[] = {
      {"main exits 0", false, End::Exits, 0, ""},
      {"main exits 3", false, End::Exits, 3, "Video player %d ended with status 3\n"},
      {"interjected exits 5", true, End::Exits, 5, "Video player %d ended with status 5\n"},
      {"main terminated", false, End::Terminated, 0,
       "Video player %d was killed by signal 15 (Terminated)\n"},
      {"interjected terminated", true, End::Terminated, 0,
       "Video player %d was killed by signal 15 (Terminated)\n"},
      {"main stopped", false, End::Stopped, 0, ""},
      {"main replaced", false, End::Replaced, 0, ""},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the launch because a child takes its environment from the parent at that moment.
    setenv("PD_PLAYER_STATUS", std::to_string(c.status).c_str(), 1);
    // A player meant to exit ends at once; the others play long enough to be still running when
    // they are killed.
    PlayFor(c.end == End::Exits ? 0 : 30);
    // A fresh path per case, since a repeat of the last accepted one would be ignored.
    const std::string path = "/v/" + std::to_string(++run) + ".mp4";
    pid_t pid = 0;
    testing::internal::CaptureStderr();
    Stdout([&] {
      if (c.interjected) {
        ASSERT_TRUE(game.InterjectVideo(path));
        pid = game.Players().InterjectedPid();
      } else {
        game.PlayVideo(path);
        pid = game.Players().MainPid();
      }
      ASSERT_EQ(ArgsOf(pid).back(), path);
      switch (c.end) {
        case End::Terminated:
          kill(pid, SIGTERM);
          break;
        case End::Stopped:
          game.StopVideo();
          break;
        case End::Replaced:
          // The replacement has to end by itself for the wait below to finish, and with status 0
          // it adds no line of its own.
          PlayFor(0);
          game.PlayVideo(path + ".next");
          // Calls the delayed kill directly instead of moving the clock to its due time.
          game.KillVideo(reinterpret_cast<void*>(static_cast<intptr_t>(pid)));
          break;
        case End::Exits:
          break;
      }
      ASSERT_TRUE(PassUntil([&] { return !game.videoPlaying && !game.interjectedPlaying; }));
    });
    std::string want = c.line;
    // The guard matters: with no "%d" to find, replace would get npos and throw.
    if (!want.empty()) want.replace(want.find("%d"), 2, std::to_string(pid));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
    EXPECT_TRUE(Reaped(pid));
  }
  // Players started by later tests in this process would otherwise inherit the status.
  unsetenv("PD_PLAYER_STATUS");
}

// Makes fork fail in this test process: no process slot left for its (real) user. Root is
// exempt from the limit, so root runs as nobody meanwhile and keeps root as its saved id.
class NoForks {
 public:
  NoForks() {
    getrlimit(RLIMIT_NPROC, &saved);
    // Only the soft limit drops to zero. An unprivileged process can raise it again up to the hard
    // limit, but could not undo a lowered hard limit.
    rlimit none{0, saved.rlim_max};
    setrlimit(RLIMIT_NPROC, &none);
    if (wasRoot) {
      EXPECT_EQ(setresuid(65534, 65534, 0), 0);
    }
  }
  ~NoForks() {
    // The saved id 0 left by the constructor is what permits this return to root.
    if (wasRoot) {
      EXPECT_EQ(setresuid(0, 0, 0), 0);
    }
    setrlimit(RLIMIT_NPROC, &saved);
  }
  // Tries a real fork and returns true if it fails. If it succeeds, the child exits at once and is
  // collected here, so the probe leaves no process behind.
  static bool Work() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    if (pid < 0) return true;
    waitpid(pid, nullptr, 0);
    return false;
  }

 private:
  // Initialised before the constructor body changes the ids; asking again in the destructor would
  // give nobody's id.
  const bool wasRoot = getuid() == 0;
  rlimit saved{};
};

TEST_F(Videos, APlayerThatCannotBeForked) {
  bool called = false;
  std::string out;
  {
    NoForks noForks;
    // Skipping leaves the test by returning, so noForks is still destroyed and the limit restored.
    if (!NoForks::Work()) GTEST_SKIP() << "fork cannot be made to fail here";
    out = Stdout([&] {
      game.PlayVideo(
          "/v/a.mp4", false, [&] { called = true; }, true);
      // A failed fork makes the call return false, whereas a program that cannot be started
      // returns true and ends on the next pass.
      EXPECT_FALSE(game.InterjectVideo("/v/clip.mp4", [&] { called = true; }));
    });
  }
  EXPECT_EQ(out,
            "[1000] Got video play request for /v/a.mp4 (current video path is )\n"
            "[1000] Playing video /v/a.mp4    layer=1000\n"
            "Could not fork video process\n"
            "Interjecting video /v/clip.mp4\n"
            "Could not fork video process\n");
  EXPECT_FALSE(game.videoPlaying);
  EXPECT_FALSE(game.interjectedPlaying);
  EXPECT_TRUE(game.keepRendering);
  // The path is recorded even though no player started, so an immediate repeat of the request
  // would be ignored.
  EXPECT_EQ(game.currentVideoPath, "/v/a.mp4");
  game.Update(Clock::Now());
  EXPECT_FALSE(called);
}

TEST_F(Videos, AReplacementThatCannotBeForked) {
  bool oldDone = false;
  // This player must be running before forks are made to fail.
  const pid_t old = StartPlaying("/v/a.mp4", &oldDone);
  {
    NoForks noForks;
    if (!NoForks::Work()) GTEST_SKIP() << "fork cannot be made to fail here";
    game.PlayVideo("/v/b.mp4");
  }
  // With an old player being replaced, the failed fork leaves the video marked as playing with id
  // 0, and the next pass ends it. Without an old player the flag is false straight away.
  EXPECT_TRUE(game.videoPlaying);
  EXPECT_EQ(game.Players().MainPid(), 0);
  EXPECT_EQ(game.Players().PendingKillPid(), old);
  const std::string out = Stdout([&] { game.Update(Clock::Now()); });
  // There is no "calling callback" line: the new request had no callback and the old one's was
  // dropped.
  EXPECT_EQ(out,
            "Video done playing... doing cleanup routine\n"
            "[1000] Video done playing... end of routine\n");
  EXPECT_FALSE(game.videoPlaying);
  EXPECT_FALSE(oldDone);
  EXPECT_FALSE(Reaped(old));
  // The old player's kill was scheduled at 1000, so it falls due at 1000 + 4000.
  Clock::Set(5000);
  game.Update(Clock::Now());
  EXPECT_TRUE(Reaped(old));
}

// The prefix is simply put in front: an empty path gives the directory itself, and ".." is kept as
// written, not resolved.
TEST(AssetPath, PrefixesTheAssetTree) {
  const std::pair<const char*, const char*> cases[] = {
      {"Events/Intro", "/boot/assets/Events/Intro"},
      {"", "/boot/assets/"},
      {"../x", "/boot/assets/../x"},
  };
  for (auto [relative, full] : cases) EXPECT_EQ(BaseGame::AssetPath(relative), full);
}

}  // namespace
