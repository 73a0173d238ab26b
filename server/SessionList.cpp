/*
 * A vector of shared session pointers in which one mutex guards every access, so the methods may
 * be called from different threads.
 */
#include "server/SessionList.h"

#include <algorithm>

#include "server/AVSession.h"

void SessionList::Add(std::shared_ptr<AVSession> session) {
  std::lock_guard<std::mutex> guard(lock);
  sessions.push_back(std::move(session));
}

void SessionList::Remove(const AVSession* session) {
  // Declared before the guard, so it is destroyed after it: a session's destructor never runs
  // under this lock.
  std::shared_ptr<AVSession> removed;  // released after the lock
  std::lock_guard<std::mutex> guard(lock);
  auto it = std::find_if(sessions.begin(), sessions.end(),
                         [session](const auto& s) { return s.get() == session; });
  // Removing an unknown session does nothing.
  if (it == sessions.end()) return;
  removed = std::move(*it);
  sessions.erase(it);
}

std::vector<std::shared_ptr<AVSession>> SessionList::Snapshot() const {
  std::lock_guard<std::mutex> guard(lock);
  return sessions;
}

size_t SessionList::Size() const {
  std::lock_guard<std::mutex> guard(lock);
  return sessions.size();
}
