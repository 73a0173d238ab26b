/*
 * Feeds bytes to SoundBusReader through fake data lines and checks the commands it queues and
 * prints. The first tests set a bus value and call the reader directly; the thread tests let
 * FakeStrobe put a byte on the bus at each edge it reports, so the reader's own loop sets the
 * pace. Drain and ExpectEvents then compare the queue's contents with the expected events.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/SoundBusReader.h"

namespace {

// Data lines that show one byte at a time, as the bus would.
struct FakeBus {
  uint8_t value = 0;
  std::vector<int> pinsRead;
  int Read(int pin) {
    pinsRead.push_back(pin);
    // Bit n answers for pin n: 0xA5 reads 1 on pins 0, 2, 5 and 7.
    return (value >> pin) & 1;
  }
};

std::vector<SoundEvent> Drain(SoundEventQueue& queue) {
  std::vector<SoundEvent> out;
  SoundEvent e;
  while (queue.Pop(e)) out.push_back(e);
  return out;
}

void ExpectEvents(const std::vector<SoundEvent>& got, const std::vector<SoundEvent>& want) {
  // The sizes must match before the loop indexes both; a failed ASSERT leaves just this helper,
  // not the calling test.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bytes[0], want[i].bytes[0]) << i;
    EXPECT_EQ(got[i].bytes[1], want[i].bytes[1]) << i;
    EXPECT_EQ(got[i].length, want[i].length) << i;
  }
}

TEST(SoundBusReader, ReadsPinNIntoBitN) {
  FakeBus bus;
  SoundEventQueue queue;
  SoundBusReader reader(queue, [&](int pin) { return bus.Read(pin); });
  for (int v : {0x00, 0x01, 0x80, 0xA5, 0xFF}) {
    bus.value = static_cast<uint8_t>(v);
    bus.pinsRead.clear();
    EXPECT_EQ(reader.ReadSoundBus(), v);
    EXPECT_EQ(bus.pinsRead, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  }
}

struct BusCase {
  std::vector<uint8_t> bytes;
  std::vector<SoundEvent> events;
  std::string printed;
};

TEST(SoundBusReader, AssemblesCommandsByTheirFirstByte) {
  // The first byte settles the length: 0x7A, 0x61 and 0x6F take two bytes, 0x79 takes three, and
  // 0x60 and 0x70, just beside 0x61 and 0x6F, take one. An event stores two bytes at most, so 79 1
  // 2 keeps 79 and 1 with length 3. The last two cases stay unfinished, so they queue and print
  // nothing.
  const BusCase cases[] = {
      {{0x7A, 0x10}, {{{0x7A, 0x10}, 2}}, "[4242] Sound command received: { 7a, 10 }\n"},
      {{0x79, 0x01, 0x02}, {{{0x79, 0x01}, 3}}, "[4242] Sound command received: { 79 }\n"},
      {{0x61, 0x05}, {{{0x61, 0x05}, 2}}, "[4242] Sound command received: { 61, 5 }\n"},
      {{0x6F, 0xFF}, {{{0x6F, 0xFF}, 2}}, "[4242] Sound command received: { 6f, ff }\n"},
      {{0x60, 0x70},
       {{{0x60, 0x00}, 1}, {{0x70, 0x00}, 1}},
       "[4242] Sound command received: { 60 }\n[4242] Sound command received: { 70 }\n"},
      {{0x00}, {{{0x00, 0x00}, 1}}, "[4242] Sound command received: { 0 }\n"},
      {{0x7A}, {}, ""},
      {{0x79, 0x01}, {}, ""},
  };
  // The fixed clock is the source of the [4242] in the printed lines.
  Clock::Set(4242);
  for (const auto& c : cases) {
    FakeBus bus;
    SoundEventQueue queue;
    SoundBusReader reader(queue, [&](int pin) { return bus.Read(pin); });
    testing::internal::CaptureStdout();
    for (uint8_t b : c.bytes) {
      bus.value = b;
      reader.ProcessSoundBusByte();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    ExpectEvents(Drain(queue), c.events);
  }
}

TEST(SoundBusReader, AnOpenCommandContinuesWithTheNextByte) {
  FakeBus bus;
  SoundEventQueue queue;
  SoundBusReader reader(queue, [&](int pin) { return bus.Read(pin); });
  testing::internal::CaptureStdout();
  // 0x07 completes the command opened by 0x62, so 0x22 starts a new one.
  for (uint8_t b : {0x62, 0x07, 0x22}) {
    bus.value = b;
    reader.ProcessSoundBusByte();
  }
  testing::internal::GetCapturedStdout();
  ExpectEvents(Drain(queue), {{{0x62, 0x07}, 2}, {{0x22, 0x00}, 1}});
}

TEST(SoundBusReader, ResetDropsTheOpenCommand) {
  FakeBus bus;
  SoundEventQueue queue;
  SoundBusReader reader(queue, [&](int pin) { return bus.Read(pin); });
  testing::internal::CaptureStdout();
  bus.value = 0x7A;
  reader.ProcessSoundBusByte();
  // Without the reset, 0x05 would be the second byte of 0x7A, giving one event of length 2.
  reader.ResetSoundCommand();
  bus.value = 0x05;
  reader.ProcessSoundBusByte();
  testing::internal::GetCapturedStdout();
  ExpectEvents(Drain(queue), {{{0x05, 0x00}, 1}});
}

// Strobe edges handed out one per byte, then quiet lines.
class FakeStrobe {
 public:
  FakeStrobe(FakeBus& b, std::vector<uint8_t> bytes) : bus(b), pending(bytes.begin(), bytes.end()) {}
  GpioInput::Wait Wait(int timeoutMs) {
    // Wait runs on the reader's thread and Waits on the test's, so both take the lock around the
    // count.
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(timeoutMs, SoundBusReader::kPollMs);
    ++waits;
    if (pending.empty()) {
      // Quiet lines pause briefly so that the reader's loop does not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return failAfterLast ? GpioInput::Wait::kFailed : GpioInput::Wait::kTimeout;
    }
    // The byte is on the lines before the edge is reported, as the reader samples them after it.
    bus.value = pending.front();
    pending.pop_front();
    return GpioInput::Wait::kEdge;
  }
  bool failAfterLast = false;
  int Waits() {
    std::lock_guard<std::mutex> hold(lock);
    return waits;
  }

 private:
  std::mutex lock;
  FakeBus& bus;
  std::deque<uint8_t> pending;
  int waits = 0;
};

bool WaitForEvents(SoundEventQueue& queue, size_t n) {
  for (int i = 0; i < 2000 && queue.Size() < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return queue.Size() >= n;
}

TEST(SoundBusReader, ThreadTakesOneByteAtEachEdge) {
  FakeBus bus;
  SoundEventQueue queue;
  // Six edges make three commands, of 2, 1 and 3 bytes.
  FakeStrobe strobe(bus, {0x7A, 0x10, 0x22, 0x79, 0x01, 0x02});
  SoundBusReader reader(queue, [&](int pin) { return bus.Read(pin); });
  testing::internal::CaptureStdout();
  reader.Start([&](int ms) { return strobe.Wait(ms); });
  ASSERT_TRUE(WaitForEvents(queue, 3));
  reader.Stop();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(reader.Running());
  ExpectEvents(Drain(queue), {{{0x7A, 0x10}, 2}, {{0x22, 0x00}, 1}, {{0x79, 0x01}, 3}});
}

TEST(SoundBusReader, ThreadEndsWithALineWhenTheStrobeFails) {
  FakeBus bus;
  SoundEventQueue queue;
  FakeStrobe strobe(bus, {0x11});
  strobe.failAfterLast = true;
  SoundBusReader reader(queue, [&](int pin) { return bus.Read(pin); });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  reader.Start([&](int ms) { return strobe.Wait(ms); });
  ASSERT_TRUE(WaitForEvents(queue, 1));
  // The first wait delivers 0x11 and the second fails; a count still at 2 after Stop shows that
  // the loop did not wait again.
  for (int i = 0; i < 2000 && strobe.Waits() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  reader.Stop();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Sound bus strobe could not be read; the sound bus reader stops\n");
  EXPECT_EQ(strobe.Waits(), 2);
}

}  // namespace
