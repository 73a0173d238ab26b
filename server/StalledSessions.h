#pragma once

#include <deque>
#include <memory>

class AVSession;
class CommandQueue;

// Sessions that stopped reading because the command queue was full, in the order they stopped.
// Network thread only.
class StalledSessions {
 public:
  void Add(std::weak_ptr<AVSession> session);
  // Lets the sessions go on in turn while the queue accepts; those that did not get their turn
  // stay first in line, and one that fills the queue again goes to the back.
  void Resume(const CommandQueue& queue);

 private:
  std::deque<std::weak_ptr<AVSession>> waiting;
};
