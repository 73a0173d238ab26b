/*
 * Checks which lines the command queue takes, the order it keeps, and how it signals being full
 * and having room again. The global operator new and delete are replaced here for the whole
 * program, so liveBytes follows every ordinary C++ allocation. The last test compares its growth
 * with the queue's own byte count, which is meant as an upper estimate of the memory held.
 */
#include "server/CommandQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// Counts the bytes the program holds through operator new, so a test can compare what the queue
// counts with what it really holds.
namespace {
// Atomic because the replaced operators serve all threads of the program.
std::atomic<long long> liveBytes{0};
// Room in front of each block for its size. Shifting by the strictest ordinary alignment keeps the
// returned pointer as well aligned as malloc's; it must also be at least as large as a size_t.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t n) {
  auto* p = static_cast<char*>(std::malloc(n + kHeader));
  if (!p) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(p) = n;
  liveBytes += static_cast<long long>(n);
  return p + kHeader;
}

void Release(void* p) {
  // Deleting a null pointer is allowed and must not step back to a header.
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  liveBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(block));
  std::free(block);
}
}  // namespace

// The array and sized forms are replaced too, so each block goes back through Release, which finds
// the start that std::free needs.
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

TEST(CommandQueue, QueuesValidLinesAndDropsTheRest) {
  // One trailing carriage return is tolerated, comments and a second value are not. Nesting is
  // accepted up to the limit and refused one level beyond; the 500 brackets inside a string do not
  // count as nesting.
  struct {
    std::string line;
    bool queued;
  } cases[] = {
      {"{\"cmd\":\"echo\"}\r", true},
      {"[1,2]", true},
      {"null", true},
      {"", false},
      {"\r", false},
      {"{\"cmd\":", false},
      {"{\"cmd\":\"echo\"} // note", false},
      {"/* c */ {}", false},
      {"{} {}", false},
      {std::string(CommandQueue::kMaxNesting, '[') + std::string(CommandQueue::kMaxNesting, ']'),
       true},
      {std::string(CommandQueue::kMaxNesting + 1, '[') +
           std::string(CommandQueue::kMaxNesting + 1, ']'),
       false},
      {"[\"" + std::string(500, '[') + "\"]", true},
      {std::string(200000, '['), false},
  };
  for (const auto& c : cases) {
    CommandQueue queue;
    testing::internal::CaptureStderr();
    queue.PushLine(c.line);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(queue.Size(), c.queued ? 1u : 0u) << c.line.substr(0, 40);
    // Each dropped line leaves a message, the empty one included, and a queued line leaves none.
    EXPECT_EQ(err.empty(), c.queued) << c.line.substr(0, 40);
  }
}

TEST(CommandQueue, KeepsArrivalOrder) {
  CommandQueue queue;
  for (int i = 0; i < 100; ++i) queue.PushLine("{\"n\":" + std::to_string(i) + "}\r");
  for (int i = 0; i < 100; ++i) {
    auto v = queue.Pop();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value["n"], i);
  }
  EXPECT_FALSE(queue.Pop());
}

// Fills the queue with copies of one value until it stops accepting, then drains it; nothing is
// dropped, the order holds, and the room callback comes once, when both counts are below half.
TEST(CommandQueue, FullQueueKeepsEverythingAndCallsBackBelowHalf) {
  struct {
    const char* what;
    nlohmann::json value;
  } cases[] = {
      {"many small commands", {{"cmd", "echo"}}},
      {"few large commands", std::string(512 * 1024, 'x')},
  };
  for (const auto& c : cases) {
    CommandQueue queue;
    int calls = 0;
    queue.OnRoom([&] { ++calls; });
    size_t pushed = 0;
    bool accepting = true;
    while (accepting) {
      nlohmann::json v = c.value;
      // Only objects can carry a number, so the order is checked for the small commands alone.
      if (v.is_object()) v["n"] = pushed;
      // A false result means the queue is now full, not that the value was refused, so the last
      // push is counted as well.
      accepting = queue.Push(v);
      ++pushed;
      ASSERT_LE(pushed, CommandQueue::kMaxCommands + 1) << c.what;
    }
    EXPECT_FALSE(queue.Accepting()) << c.what;
    EXPECT_EQ(queue.Size(), pushed) << c.what;
    // Full on one count or the other, by no more than the value that crossed it.
    const size_t each = queue.Bytes() / pushed;
    EXPECT_TRUE(pushed == CommandQueue::kMaxCommands + 1 ||
                (queue.Bytes() > CommandQueue::kMaxBytes &&
                 queue.Bytes() <= CommandQueue::kMaxBytes + each))
        << c.what << ": " << pushed << " values, " << queue.Bytes() << " bytes";
    // Pushing while full still keeps the value.
    EXPECT_FALSE(queue.Push(nlohmann::json("late")));
    ++pushed;

    size_t popped = 0;
    while (auto v = queue.Pop()) {
      ++popped;
      // Accepting starts again only below half on both counts, so the queue does not switch back
      // and forth at its limit. The callback must have come by then and must not come a second
      // time.
      const bool belowHalf = queue.Size() < CommandQueue::kMaxCommands / 2 &&
                             queue.Bytes() < CommandQueue::kMaxBytes / 2;
      if (v->value.is_object()) {
        EXPECT_EQ(v->value["n"], popped - 1) << c.what;
      }
      EXPECT_EQ(calls, belowHalf ? 1 : 0) << c.what << " after " << popped;
      EXPECT_EQ(queue.Accepting(), belowHalf) << c.what << " after " << popped;
    }
    EXPECT_EQ(popped, pushed) << c.what;
    EXPECT_EQ(queue.Bytes(), 0u) << c.what;
  }
}

// The bytes counted against the bound are at least what the parsed values hold, however the
// line is shaped, and not wildly more.
TEST(CommandQueue, CountsWhatTheParsedValuesHold) {
  auto repeat = [](const std::string& part, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + part;
    return out;
  };
  // The shapes vary the overhead per byte of text: one long string, many tiny values, empty
  // containers, strings too long to be stored inside the string object, and an object with 20000
  // keys.
  const std::string cases[] = {
      "\"" + std::string(300000, 'x') + "\"",
      "[" + repeat("0", 100000) + "]",
      "[" + repeat("{}", 50000) + "]",
      "[" + repeat("[]", 50000) + "]",
      "[" + repeat("\"a string longer than fifteen\"", 10000) + "]",
      "{" + repeat("\"k\":1", 1) + "," + [&] {
        std::string members;
        for (int i = 0; i < 20000; ++i)
          members += (i ? ",\"" : "\"") + std::string("key number ") + std::to_string(i) + "\":[1]";
        return members;
      }() + "}",
      R"({"cmd":"setProperty","layer":"bootscene","name":"r1","property":"x","value":5})",
  };
  for (const auto& line : cases) {
    CommandQueue queue;
    // Measured after the queue is built, so its own first allocations are left out.
    long long before = liveBytes;
    queue.PushLine(line);
    long long held = liveBytes - before;
    ASSERT_EQ(queue.Size(), 1u) << line.substr(0, 40);
    EXPECT_GE(static_cast<long long>(queue.Bytes()), held) << line.substr(0, 40);
    // The fixed 1024 bytes give room to the short command, where the overhead outweighs the text.
    EXPECT_LE(static_cast<long long>(queue.Bytes()), 2 * held + 1024) << line.substr(0, 40);
  }
}
