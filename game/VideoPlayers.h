#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

// The external player processes of the full-screen videos: the main player, the replaced main
// players waiting for their delayed kill, and the interjected player. It builds their command
// lines, starts them (posix_spawn, no shell, no descriptor above 2), kills them and reaps them;
// what the videos mean to the game is BaseGame's. A player that ends by itself with a signal or a
// non-zero status says so on stderr; one the program kills says nothing. Everything runs on the
// run loop's thread.
class VideoPlayers {
 public:
  // The program every player runs; tests point it at a stand-in.
  static void SetProgram(const std::string& path);
  static const std::string& Program();

  // The running main player waits for its delayed kill from now on; gives its id (0 when there
  // was none).
  pid_t ReplaceMain();
  // False when no process could be made. A program that cannot be run prints its command line
  // and counts as started and already ended.
  bool StartMain(const std::string& path, bool loop, const std::string& window,
                 const std::string& orientation, int layer);
  // Kills the main player and waits for it.
  void StopMain();
  // True once the main player has ended and is reaped; a missing one counts as ended.
  bool MainEnded();
  // Kills and reaps a replaced player, but only one still waiting for its kill: any other id
  // may have been reused by now.
  void KillReplaced(pid_t pid);

  // False when no process could be made; a program that cannot be run counts as started and
  // already ended.
  bool StartInterjected(const std::string& path);
  // True once the interjected player has ended and is reaped; a missing one counts as ended.
  bool InterjectedEnded();

  pid_t MainPid() const { return mainPid; }
  // The main player replaced last.
  pid_t PendingKillPid() const { return pendingKillPid; }
  pid_t InterjectedPid() const { return interjectedPid; }
  const std::set<pid_t>& PendingKills() const { return pendingKills; }

 private:
  static std::vector<std::string> MainCommandLine(const std::string& path, bool loop,
                                                  const std::string& window,
                                                  const std::string& orientation, int layer);
  static std::vector<std::string> InterjectedCommandLine(const std::string& path);
  // Starts a player into the slot; a start that failed is reported (with the command line when
  // asked) and counts as started. False when no process could be made.
  bool Start(const std::vector<std::string>& args, pid_t& slot, bool sayCommand);
  // True when the player has ended (and is reaped); a missing id counts as ended.
  bool Ended(pid_t pid);
  void KillAndReap(pid_t pid);

  pid_t mainPid = 0;
  pid_t pendingKillPid = 0;
  pid_t interjectedPid = 0;
  std::set<pid_t> pendingKills;
};
