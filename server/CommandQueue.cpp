/*
 * Checks, parses and stores command lines for another thread to take, and counts the memory they
 * hold. A line goes through PushLine, which measures its nesting and parses it, then Push, which
 * adds its size and raises the full flag when a limit is passed. Pop takes the size off again and
 * lowers the flag once enough has drained. One mutex guards the deque, the byte count, the flag
 * and the callback, while parsing and measuring happen outside it.
 */
#include "server/CommandQueue.h"

#include <cstdio>

namespace {
using json = nlohmann::json;

// Deepest bracket nesting outside strings.
int Nesting(const std::string& line) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : line) {
    // Brackets inside strings are text: {"a":"[["} has depth 1. The escaped flag keeps the quote
    // in \" from ending the string.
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

// Heap bytes of one allocation of n bytes, with the allocator's own share.
constexpr size_t Heap(size_t n) { return n + 2 * sizeof(void*); }

size_t StringHeap(const std::string& s) {
  // Short strings live inside the string object.
  return s.capacity() > 15 ? Heap(s.capacity() + 1) : 0;
}

// Heap bytes a value owns beyond its own slot.
size_t Owned(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return Heap(sizeof(json::string_t)) + StringHeap(value.get_ref<const json::string_t&>());
    case json::value_t::array: {
      const auto& array = value.get_ref<const json::array_t&>();
      // Capacity counts, not size, because reserved slots take memory too.
      size_t n = Heap(sizeof array) + Heap(array.capacity() * sizeof(json));
      for (const auto& element : array) n += Owned(element);
      return n;
    }
    case json::value_t::object: {
      // A tree node: three links and a colour, then the key and the value.
      constexpr size_t kNode = 4 * sizeof(void*) + sizeof(json::object_t::value_type);
      const auto& object = value.get_ref<const json::object_t&>();
      size_t n = Heap(sizeof object);
      for (const auto& [key, member] : object) n += Heap(kNode) + StringHeap(key) + Owned(member);
      return n;
    }
    default:
      return 0;
  }
}
}  // namespace

bool CommandQueue::PushLine(const std::string& line, const std::shared_ptr<RemoteLog>& log) {
  // Measured on the raw text, before a nested value exists. A depth of 100 passes and 101 is
  // dropped.
  if (Nesting(line) > kMaxNesting) {
    RemoteLog::Report(log.get(),
                      "Dropped remote command nested deeper than " + std::to_string(kMaxNesting));
    // A dropped line says nothing about room in the queue, so the sender may go on unless the
    // queue is full anyway.
    return Accepting();
  }
  json command;
  try {
    command = json::parse(line);
  } catch (const json::exception& e) {
    RemoteLog::Report(log.get(), std::string("Dropped malformed remote command: ") + e.what());
    return Accepting();
  }
  return Push(std::move(command), log);
}

bool CommandQueue::Push(json command, std::shared_ptr<RemoteLog> log) {
  // Measured before the move empties the value. The size is stored with the entry so that Pop
  // subtracts exactly what was added here.
  size_t size = sizeof(QueuedCommand) + Owned(command);
  std::lock_guard<std::mutex> guard(lock);
  commands.push_back({std::move(command), std::move(log), size});
  bytes += size;
  // The command that crosses a limit is kept: the 2001st is queued, and false is returned.
  if (commands.size() > kMaxCommands || bytes > kMaxBytes) full = true;
  return !full;
}

std::optional<QueuedCommand> CommandQueue::Pop() {
  std::optional<QueuedCommand> command;
  std::function<void()> room;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (commands.empty()) return std::nullopt;
    command = std::move(commands.front());
    commands.pop_front();
    bytes -= command->bytes;
    // Reopening needs both fewer than 1000 commands and less than 8 MiB; the gap below the limits
    // keeps the flag from flipping at every command.
    if (full && commands.size() < kMaxCommands / 2 && bytes < kMaxBytes / 2) {
      full = false;
      room = onRoom;
    }
  }
  // std::mutex is not recursive, so a callback that called back into the queue would deadlock if
  // it ran inside the lock.
  if (room) room();
  return command;
}

size_t CommandQueue::Size() const {
  std::lock_guard<std::mutex> guard(lock);
  return commands.size();
}

size_t CommandQueue::Bytes() const {
  std::lock_guard<std::mutex> guard(lock);
  return bytes;
}

bool CommandQueue::Accepting() const {
  std::lock_guard<std::mutex> guard(lock);
  return !full;
}

void CommandQueue::OnRoom(std::function<void()> callback) {
  std::lock_guard<std::mutex> guard(lock);
  onRoom = std::move(callback);
}
