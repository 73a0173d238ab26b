#include "game/VideoPlayers.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Clock.h"
#include "core/Paths.h"

namespace {

std::string& ProgramPath() {
  static auto* path = new std::string(Paths::kVideoPlayer);
  return *path;
}

// Starts the program args[0] with every descriptor above 2 closed; the child shares the
// parent's memory until it execs, so nothing is copied. Gives the child's id, or 0 when the
// program could not be started (the error is in failure), or -1 when no process could be made.
pid_t StartPlayer(const std::vector<std::string>& args, int& failure) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  pid_t pid = -1;
  if (posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  failure = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure == 0) return pid;
  // Out of processes: nothing was started, as when a fork fails.
  return failure == EAGAIN ? -1 : 0;
}

// A player whose program could not be run: it counts as started and ended at once.
void ReportNotStarted(const std::string& program, int failure) {
  fprintf(stderr, "Video player %s could not be started: %s\n", program.c_str(),
          strerror(failure));
}

// How a player that ended by itself ended, when that was not a plain success.
void ReportEnd(pid_t pid, int status) {
  if (WIFSIGNALED(status))
    fprintf(stderr, "Video player %d was killed by signal %d (%s)\n", pid, WTERMSIG(status),
            strsignal(WTERMSIG(status)));
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    fprintf(stderr, "Video player %d ended with status %d\n", pid, WEXITSTATUS(status));
}

}  // namespace

void VideoPlayers::SetProgram(const std::string& path) { ProgramPath() = path; }

const std::string& VideoPlayers::Program() { return ProgramPath(); }

std::vector<std::string> VideoPlayers::MainCommandLine(const std::string& path, bool loop,
                                                       const std::string& window,
                                                       const std::string& orientation,
                                                       int layer) {
  std::vector<std::string> args{ProgramPath()};
  if (loop) args.emplace_back("--loop");
  args.insert(args.end(),
              {"-n", "-1", "--no-osd", "--fps", "30", "--win", window, "--aspect-mode",
               "stretch", "--orientation", orientation, "--threshold", "0", "--video_fifo",
               "1", "--layer", std::to_string(layer), path});
  return args;
}

std::vector<std::string> VideoPlayers::InterjectedCommandLine(const std::string& path) {
  return {ProgramPath(), "-n", "-1", "--no-osd", "--fps", "30", "--layer", "900", path};
}

pid_t VideoPlayers::ReplaceMain() {
  pendingKillPid = mainPid;
  mainPid = 0;
  if (pendingKillPid > 0) pendingKills.insert(pendingKillPid);
  return pendingKillPid;
}

bool VideoPlayers::StartMain(const std::string& path, bool loop, const std::string& window,
                             const std::string& orientation, int layer) {
  return Start(MainCommandLine(path, loop, window, orientation, layer), mainPid, true);
}

bool VideoPlayers::Start(const std::vector<std::string>& args, pid_t& slot, bool sayCommand) {
  const uint32_t tick = Clock::Now();
  int failure = 0;
  const pid_t pid = StartPlayer(args, failure);
  if (pid < 0) return false;
  if (pid == 0) {
    if (sayCommand) {
      std::string command;
      for (const std::string& arg : args) command += " " + arg;
      printf("[%u] Executing command:%s\n", tick, command.c_str());
    }
    ReportNotStarted(args[0], failure);
  }
  slot = pid;
  return true;
}

void VideoPlayers::StopMain() {
  KillAndReap(mainPid);
  mainPid = 0;
}

bool VideoPlayers::MainEnded() {
  if (!Ended(mainPid)) return false;
  mainPid = 0;
  return true;
}

void VideoPlayers::KillReplaced(pid_t pid) {
  if (pendingKills.count(pid)) KillAndReap(pid);
}

bool VideoPlayers::StartInterjected(const std::string& path) {
  return Start(InterjectedCommandLine(path), interjectedPid, false);
}

bool VideoPlayers::InterjectedEnded() {
  if (!Ended(interjectedPid)) return false;
  interjectedPid = 0;
  return true;
}

bool VideoPlayers::Ended(pid_t pid) {
  if (pid <= 0) return true;
  int status = 0;
  const pid_t result = waitpid(pid, &status, WNOHANG);
  if (result == 0 || (result < 0 && errno != ECHILD)) return false;
  if (result == pid) ReportEnd(pid, status);
  pendingKills.erase(pid);
  return true;
}

void VideoPlayers::KillAndReap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  pendingKills.erase(pid);
}
