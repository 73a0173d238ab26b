#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Standard-error lines about one remote client's bad input: the first kShown as they come, then
// one line a minute with the count of those held back, so a flood of garbage cannot flood the
// log. The bytes a line quotes from the client are cut short and kept printable. Used from the
// network thread and the run loop's thread at once.
class RemoteLog {
 public:
  static constexpr int kShown = 20;
  static constexpr uint32_t kSummaryPeriod = 60000;
  static constexpr size_t kLongestLine = 200;

  explicit RemoteLog(std::string client) : client(std::move(client)) {}
  // Prints the count still held back.
  ~RemoteLog();
  RemoteLog(const RemoteLog&) = delete;
  RemoteLog& operator=(const RemoteLog&) = delete;

  // To the log, or straight to stderr without one.
  static void Report(RemoteLog* log, const std::string& text);
  void Report(const std::string& text);
  // A line that is always printed: the end of the connection, once.
  void Note(const std::string& text) const;
  // Prints the count held back once a minute has passed since the first of them.
  void Flush();

 private:
  static std::string Printable(const std::string& text);
  void Summary(uint64_t count) const;

  const std::string client;
  std::atomic<int> shown{0};
  std::atomic<uint64_t> held{0};
  std::atomic<uint32_t> heldSince{0};
};
