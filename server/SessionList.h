#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class AVSession;

// The connected clients in the order they connected; owns their sessions.
class SessionList {
 public:
  void Add(std::shared_ptr<AVSession> session);
  void Remove(const AVSession* session);
  // A copy, so sessions are called without the lock held.
  std::vector<std::shared_ptr<AVSession>> Snapshot() const;
  size_t Size() const;

 private:
  mutable std::mutex lock;
  std::vector<std::shared_ptr<AVSession>> sessions;
};
