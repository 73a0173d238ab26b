/*
 * Limits how many lines one client can cause on stderr: the first go out at once, later ones are
 * only counted, and the count is printed by Flush or the destructor. The counters are atomic, so
 * two threads can report without a lock.
 */
#include "server/RemoteLog.h"

#include <cstdio>

#include "core/Clock.h"

RemoteLog::~RemoteLog() {
  if (uint64_t count = held.exchange(0)) Summary(count);
}

void RemoteLog::Report(RemoteLog* log, const std::string& text) {
  if (log)
    log->Report(text);
  else
    fprintf(stderr, "%s\n", Printable(text).c_str());
}

void RemoteLog::Report(const std::string& text) {
  // The plain load keeps the counter from growing without end in a flood; fetch_add then decides
  // between threads racing for the last slot, so no more than 20 pass.
  if (shown.load(std::memory_order_relaxed) < kShown &&
      shown.fetch_add(1, std::memory_order_relaxed) < kShown) {
    Note(text);
    return;
  }
  if (held.fetch_add(1) == 0) heldSince.store(Clock::Now());
  Flush();
}

void RemoteLog::Note(const std::string& text) const {
  fprintf(stderr, "Remote client %s: %s\n", client.c_str(), Printable(text).c_str());
}

void RemoteLog::Flush() {
  if (held.load() == 0 || !Clock::Reached(Clock::Now(), heldSince.load() + kSummaryPeriod)) return;
  // exchange takes the count and zeroes it in one step, so two threads flushing together cannot
  // print it twice.
  if (uint64_t count = held.exchange(0)) Summary(count);
}

std::string RemoteLog::Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text.substr(0, kLongestLine)) out += c >= 0x20 && c < 0x7f ? c : '?';
  if (text.size() > kLongestLine) out += "...";
  return out;
}

void RemoteLog::Summary(uint64_t count) const {
  fprintf(stderr, "Remote client %s: %llu more bad lines not shown\n", client.c_str(),
          static_cast<unsigned long long>(count));
}
