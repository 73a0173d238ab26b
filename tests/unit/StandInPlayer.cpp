#include "tests/unit/StandInPlayer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "game/BaseGame.h"

namespace {
constexpr int kWaitTries = 1000;
constexpr auto kWaitStep = std::chrono::milliseconds(5);
// How long EndAll looks for players that have started but not yet recorded themselves.
constexpr int kLateRecordTries = 2000;
}  // namespace

namespace TestSupport {

StandInPlayer::StandInPlayer()
    : log(dir.File("players.log")), previousPlayer(BaseGame::VideoPlayer()) {
  BaseGame::SetVideoPlayer(Path());
  setenv("PD_PLAYER_LOG", log.c_str(), 1);
  PlayFor(0);
}

StandInPlayer::~StandInPlayer() {
  unsetenv("PD_PLAYER_LOG");
  unsetenv("PD_PLAYER_CONTROL");
  BaseGame::SetVideoPlayer(previousPlayer);
}

std::string StandInPlayer::Path() { return PD_PLAYER_STAND_IN; }

// A control file per duration: a player reads the file its environment names at its start,
// and the environment is fixed at the fork, so a later PlayFor cannot reach a player already
// started.
void StandInPlayer::PlayFor(int seconds) {
  const std::string name = "play-" + std::to_string(seconds);
  dir.Write(name, std::to_string(seconds));
  setenv("PD_PLAYER_CONTROL", dir.File(name).c_str(), 1);
}

std::vector<StandInPlayer::Run> StandInPlayer::Runs() const {
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<Run> runs;
  size_t at = 0;
  // A last line without its newline is still being written.
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const auto line = nlohmann::json::parse(text.substr(at, end - at));
    Run run;
    run.t = line.at("t").get<double>();
    run.pid = line.at("pid").get<pid_t>();
    run.argv = line.at("argv").get<std::vector<std::string>>();
    run.fds = line.at("fds").get<std::vector<int>>();
    runs.push_back(std::move(run));
  }
  OrderByStart(runs);
  return runs;
}

// Process ids grow in start order but wrap at the system's limit; the runs of one test lie in
// a short stretch of the id range, so the widest gap between neighbours is where it wrapped.
void StandInPlayer::OrderByStart(std::vector<Run>& runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.pid < b.pid; });
  if (runs.size() < 2) return;
  const long range = PidLimit();
  size_t first = 0;
  long widest = range - runs.back().pid + runs.front().pid;
  for (size_t i = 1; i < runs.size(); i++) {
    const long gap = runs[i].pid - runs[i - 1].pid;
    if (gap > widest) {
      widest = gap;
      first = i;
    }
  }
  std::rotate(runs.begin(), runs.begin() + first, runs.end());
}

long StandInPlayer::PidLimit() {
  long limit = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> limit;
  return limit > 0 ? limit : 32768;
}

std::vector<StandInPlayer::Run> StandInPlayer::WaitForRuns(size_t count) const {
  std::vector<Run> runs = Runs();
  for (int i = 0; i < kWaitTries && runs.size() < count; i++) {
    std::this_thread::sleep_for(kWaitStep);
    runs = Runs();
  }
  return runs;
}

StandInPlayer::Run StandInPlayer::WaitFor(pid_t pid) const {
  for (int i = 0; i < kWaitTries; i++) {
    for (const Run& run : Runs())
      if (run.pid == pid) return run;
    std::this_thread::sleep_for(kWaitStep);
  }
  return {};
}

void StandInPlayer::Clear() { std::ofstream(log, std::ios::trunc); }

void StandInPlayer::EndAll() {
  for (int i = 0; i < kLateRecordTries; i++) {
    for (const Run& run : Runs())
      // Only a child not yet reaped: its pid cannot have gone to another process.
      if (waitpid(run.pid, nullptr, WNOHANG) == 0) kill(run.pid, SIGKILL);
    pid_t reaped;
    while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    if (reaped < 0 && errno == ECHILD) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A child that never recorded itself: wait for it to end on its own.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

}  // namespace TestSupport
