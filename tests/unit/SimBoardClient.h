/*
 * Starts a Python child with pipes on its standard input and output, sends it text commands and
 * collects the JSON events it prints. The constructor returns once the child has announced READY;
 * from then on ReadLine splits the byte stream into lines and Poll parses them into events. Frames
 * and Events search what has been collected so far, so a caller polls or syncs before using them.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Runs tests/tools/simboard.py as a child and talks to it over its standard streams.
class SimBoardClient {
 public:
  explicit SimBoardClient(const std::vector<std::string>& options = {}) {
    std::vector<std::string> words{"python3",
                                   std::string(PD_SOURCE_DIR) + "/tests/tools/simboard.py"};
    words.insert(words.end(), options.begin(), options.end());
    // argv points into the strings of words, so words must not change from here on; execvp needs
    // the null at the end.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    // Close-on-exec drops the child's spare pipe ends, while the dup2 copies stay open. If the
    // child kept its own in[1], it would not see end of input when toSim closes.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toSim = in[1];
    fromSim = out[0];
    for (std::string line; ReadLine(line, 5000);) {
      if (line.rfind("BOARD ", 0) == 0) boardPath = line.substr(6);
      if (line.rfind("AUX ", 0) == 0) auxPath = line.substr(4);
      if (line == "READY") return;
    }
    throw std::runtime_error("simulated board did not start");
  }

  ~SimBoardClient() {
    // This gives the child end of input and a chance to exit by itself. Polling between tries also
    // empties its output pipe, so it cannot hang on a full one.
    close(toSim);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        close(fromSim);
        return;
      }
      Poll(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fromSim);
  }

  SimBoardClient(const SimBoardClient&) = delete;
  SimBoardClient& operator=(const SimBoardClient&) = delete;

  void Send(const std::string& command) {
    std::string line = command + "\n";
    if (write(toSim, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      throw std::runtime_error("simulated board gone");
  }

  // Takes in the events the board has printed, waiting up to ms for the first.
  void Poll(int ms) {
    std::string line;
    if (!ReadLine(line, ms)) return;
    do {
      events.push_back(nlohmann::json::parse(line));
    } while (ReadLine(line, 0));
  }

  // The raw frames (hex) the program sent with that command byte, in order.
  std::vector<std::string> Frames(int command) const {
    // Commands are compared as text with two lower-case digits: 10 becomes "0x0a".
    char want[8];
    snprintf(want, sizeof want, "0x%02x", command);
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e["ev"] == "rx" && e["cmd"] == want) out.push_back(e["raw"]);
    return out;
  }

  std::vector<nlohmann::json> Events(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events)
      if (e["ev"] == kind) out.push_back(e);
    return out;
  }

  // Sends a sync marker and waits until the board has run everything before it.
  bool Sync() {
    // A new number for each call keeps an earlier sync event, still in the list, from matching.
    std::string tag = std::to_string(++syncs);
    Send("sync " + tag);
    for (int i = 0; i < 500; ++i) {
      for (const auto& e : events)
        if (e["ev"] == "sync" && e["tag"] == tag) return true;
      Poll(10);
    }
    return false;
  }

  std::string boardPath;
  std::string auxPath;
  std::vector<nlohmann::json> events;

 private:
  bool ReadLine(std::string& line, int ms) {
    // A buffered line is returned without waiting, and an unfinished one stays in pending for the
    // next call. ms applies to each poll, so a line in pieces can take longer; timeout, end of
    // output and read errors give false alike.
    for (;;) {
      size_t end = pending.find('\n');
      if (end != std::string::npos) {
        line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return true;
      }
      pollfd p{fromSim, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return false;
      char buf[4096];
      ssize_t n = read(fromSim, buf, sizeof buf);
      if (n <= 0) return false;
      pending.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid = -1;
  int toSim = -1;
  int fromSim = -1;
  std::string pending;
  int syncs = 0;
};
