#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/unit/TempDir.h"

namespace TestSupport {

// The video player the game starts while a test runs: the stand-in program of tests/tools,
// the records it leaves of every start, and how long the next ones play. Made the game's
// player for the lifetime of this object; the earlier player comes back after it.
class StandInPlayer {
 public:
  // One start of the stand-in, as it recorded it.
  struct Run {
    double t = 0;  // start time, CLOCK_MONOTONIC seconds
    pid_t pid = 0;
    std::vector<std::string> argv;  // argument 0 first
    std::vector<int> fds;           // descriptors it was started with
  };

  StandInPlayer();
  ~StandInPlayer();
  StandInPlayer(const StandInPlayer&) = delete;
  StandInPlayer& operator=(const StandInPlayer&) = delete;

  // The stand-in program: argument 0 of every run.
  static std::string Path();

  // Players started from now on play that many seconds (0: they end at once).
  void PlayFor(int seconds);

  // The runs recorded so far, in the order they were started.
  std::vector<Run> Runs() const;
  // The runs once at least count are recorded; what there is after a bounded wait.
  std::vector<Run> WaitForRuns(size_t count) const;
  // The run of that player once it has recorded it; an empty run after a bounded wait.
  Run WaitFor(pid_t pid) const;
  // Forgets the runs recorded so far.
  void Clear();

  // Kills every recorded player that is still a child of this process and reaps every child,
  // so no player writes a record after this returns.
  void EndAll();

 private:
  static void OrderByStart(std::vector<Run>& runs);
  static long PidLimit();

  TempDir dir;
  std::string log;
  std::string previousPlayer;
};

}  // namespace TestSupport
