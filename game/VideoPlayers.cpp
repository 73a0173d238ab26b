#include "game/VideoPlayers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/Clock.h"
#include "core/Paths.h"

namespace {

std::string& ProgramPath() {
  static auto* path = new std::string(Paths::kVideoPlayer);
  return *path;
}

// Forks and execs the program args[0]; returns the child's id, or -1. Everything the child
// touches is prepared here, because other threads may hold allocator locks at the fork.
pid_t StartPlayer(const std::vector<std::string>& args, const std::string& failureText) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const long openMax = sysconf(_SC_OPEN_MAX);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (close_range(3, ~0U, 0) != 0)
    for (long fd = 3; fd < openMax; ++fd) close(static_cast<int>(fd));
  execv(argv[0], argv.data());
  if (!failureText.empty()) {
    const ssize_t written = write(STDOUT_FILENO, failureText.data(), failureText.size());
    (void)written;
  }
  _exit(127);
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
  const std::vector<std::string> args = MainCommandLine(path, loop, window, orientation, layer);
  std::string failureText = "[" + std::to_string(Clock::Now()) + "] Executing command:";
  for (const std::string& arg : args) failureText += " " + arg;
  failureText += "\n";
  const pid_t pid = StartPlayer(args, failureText);
  if (pid < 0) return false;
  mainPid = pid;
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
  const pid_t pid = StartPlayer(InterjectedCommandLine(path), "");
  if (pid < 0) return false;
  interjectedPid = pid;
  return true;
}

bool VideoPlayers::InterjectedEnded() {
  if (!Ended(interjectedPid)) return false;
  interjectedPid = 0;
  return true;
}

bool VideoPlayers::Ended(pid_t pid) {
  if (pid <= 0) return true;
  const pid_t result = waitpid(pid, nullptr, WNOHANG);
  if (result == 0 || (result < 0 && errno != ECHILD)) return false;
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
