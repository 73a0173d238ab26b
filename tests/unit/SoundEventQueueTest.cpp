/*
 * Checks that the queue keeps order and loses nothing, first on one thread and then with a
 * producer and a consumer running together, and that GetInstance returns one shared queue.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/SoundEventQueue.h"

namespace {

SoundEvent Event(uint8_t a, uint8_t b, int32_t n) {
  SoundEvent e;
  e.bytes[0] = a;
  e.bytes[1] = b;
  e.length = n;
  return e;
}

TEST(SoundEventQueue, FirstInFirstOut) {
  SoundEventQueue queue;
  SoundEvent e;
  EXPECT_FALSE(queue.Pop(e));
  for (int i = 0; i < 5; ++i) queue.Push(Event(static_cast<uint8_t>(i), 0, 1));
  EXPECT_EQ(queue.Size(), 5u);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(queue.Pop(e));
    EXPECT_EQ(e.bytes[0], i);
  }
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_FALSE(queue.Pop(e));
}

TEST(SoundEventQueue, KeepsEveryEventPushedFromAnotherThread) {
  SoundEventQueue queue;
  // Below 65536, so two bytes hold the whole index: 300 travels as 44 and 1 and is rebuilt as 44 +
  // 256.
  constexpr int kCount = 20000;
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i)
      queue.Push(Event(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 2));
  });
  std::vector<int> seen;
  SoundEvent e;
  // Pop returns false on an empty queue, so this loop keeps trying until the producer has added
  // more.
  while (static_cast<int>(seen.size()) < kCount)
    if (queue.Pop(e)) seen.push_back(e.bytes[0] | (e.bytes[1] << 8));
  producer.join();
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(seen[i], i & 0xFFFF);
}

TEST(SoundEventQueue, OneInstanceForTheProcess) {
  EXPECT_EQ(SoundEventQueue::GetInstance(), SoundEventQueue::GetInstance());
}

}  // namespace
