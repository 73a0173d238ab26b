#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/RemoteLog.h"

// One parsed remote command, the log of the client that sent it, and the memory it holds.
struct QueuedCommand {
  nlohmann::json value;
  std::shared_ptr<RemoteLog> log;
  size_t bytes = 0;
};

// The parsed remote commands waiting for the run loop; filled by the network thread. Nothing is
// dropped: once the queue is full it stops accepting (the sessions stop reading, so TCP slows
// the clients) until it has drained below half.
class CommandQueue {
 public:
  static constexpr size_t kMaxCommands = 2000;
  static constexpr size_t kMaxBytes = 16 * 1024 * 1024;
  // Deeper values would overflow the stack in the JSON library's recursive copy and print.
  static constexpr int kMaxNesting = 100;

  // Parses one line and queues its value; a malformed line is reported to the client's log (or
  // stderr without one) and dropped. Returns Accepting().
  bool PushLine(const std::string& line, const std::shared_ptr<RemoteLog>& log = nullptr);
  bool Push(nlohmann::json command, std::shared_ptr<RemoteLog> log = nullptr);
  std::optional<QueuedCommand> Pop();
  size_t Size() const;
  // What the queued values hold on the heap, as counted against kMaxBytes.
  size_t Bytes() const;
  // False from the moment the queue holds more than kMaxCommands or kMaxBytes until it holds
  // less than half of both.
  bool Accepting() const;
  // Called, outside the lock, when a full queue drains below half; on the thread that pops.
  void OnRoom(std::function<void()> callback);

 private:
  mutable std::mutex lock;
  std::deque<QueuedCommand> commands;
  size_t bytes = 0;
  bool full = false;
  std::function<void()> onRoom;
};
