/*
 * Resumes waiting sessions first come, first served; weak pointers let a session die while it
 * waits.
 */
#include "server/StalledSessions.h"

#include "server/AVSession.h"
#include "server/CommandQueue.h"

void StalledSessions::Add(std::weak_ptr<AVSession> session) {
  waiting.push_back(std::move(session));
}

void StalledSessions::Resume(const CommandQueue& queue) {
  while (!waiting.empty() && queue.Accepting()) {
    auto session = waiting.front().lock();
    // Removed before Resume, which may add the session again.
    waiting.pop_front();
    if (session) session->Resume();
  }
}
