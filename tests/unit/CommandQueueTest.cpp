#include "server/CommandQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(CommandQueue, QueuesValidLinesAndDropsTheRest) {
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
    EXPECT_EQ(err.empty(), c.queued) << c.line.substr(0, 40);
  }
}

TEST(CommandQueue, KeepsArrivalOrder) {
  CommandQueue queue;
  for (int i = 0; i < 100; ++i) queue.PushLine("{\"n\":" + std::to_string(i) + "}\r");
  for (int i = 0; i < 100; ++i) {
    auto v = queue.Pop();
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["n"], i);
  }
  EXPECT_FALSE(queue.Pop());
}

TEST(CommandQueue, OverflowDropsWithOneLinePerEpisode) {
  CommandQueue queue;
  testing::internal::CaptureStderr();
  for (size_t i = 0; i < CommandQueue::kMaxCommands + 50; ++i) queue.Push(nlohmann::json(i));
  std::string first = testing::internal::GetCapturedStderr();
  EXPECT_EQ(queue.Size(), CommandQueue::kMaxCommands);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);

  // Room again ends the episode; the next overflow is reported again.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(queue.Pop());
  queue.Push(nlohmann::json("a"));
  queue.Push(nlohmann::json("b"));
  queue.Push(nlohmann::json("c"));
  std::string second = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1);
  EXPECT_EQ(queue.Size(), CommandQueue::kMaxCommands);
  EXPECT_EQ(*queue.Pop(), nlohmann::json(1));
}
