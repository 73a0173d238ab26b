#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The parsed remote commands waiting for the run loop; filled by the network thread.
class CommandQueue {
 public:
  static constexpr size_t kMaxCommands = 10000;
  // Deeper values would overflow the stack in the JSON library's recursive copy and print.
  static constexpr int kMaxNesting = 100;

  // Parses one line and queues its value; a malformed line or a full queue drops it with a line
  // on stderr (once per overflow).
  void PushLine(const std::string& line);
  void Push(nlohmann::json command);
  std::optional<nlohmann::json> Pop();
  size_t Size() const;

 private:
  mutable std::mutex lock;
  std::deque<nlohmann::json> commands;
  bool overflowing = false;
};
