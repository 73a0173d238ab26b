#include "server/CommandQueue.h"

#include <cstdio>

namespace {
// Deepest bracket nesting outside strings.
int Nesting(const std::string& line) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : line) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

void CommandQueue::PushLine(const std::string& line) {
  if (Nesting(line) > kMaxNesting) {
    fprintf(stderr, "Dropped remote command nested deeper than %d\n", kMaxNesting);
    return;
  }
  nlohmann::json command;
  try {
    command = nlohmann::json::parse(line);
  } catch (const nlohmann::json::exception& e) {
    fprintf(stderr, "Dropped malformed remote command: %s\n", e.what());
    return;
  }
  Push(std::move(command));
}

void CommandQueue::Push(nlohmann::json command) {
  {
    std::lock_guard<std::mutex> guard(lock);
    if (commands.size() < kMaxCommands) {
      commands.push_back(std::move(command));
      overflowing = false;
      return;
    }
    if (overflowing) return;
    overflowing = true;
  }
  fprintf(stderr, "Remote command queue full at %zu: dropping commands\n", kMaxCommands);
}

std::optional<nlohmann::json> CommandQueue::Pop() {
  std::lock_guard<std::mutex> guard(lock);
  if (commands.empty()) return std::nullopt;
  nlohmann::json command = std::move(commands.front());
  commands.pop_front();
  return command;
}

size_t CommandQueue::Size() const {
  std::lock_guard<std::mutex> guard(lock);
  return commands.size();
}
