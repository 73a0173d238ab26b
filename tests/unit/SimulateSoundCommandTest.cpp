/*
 * Calls SimulateSoundCommand and checks that the game instance receives the bytes at once, with a
 * printed line, while the sound event queue stays empty.
 */
#include "game/SimulateSoundCommand.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/SoundEventQueue.h"
#include "game/BaseGame.h"

namespace {

// A rule set that records the commands handed to it.
class RecordingGame : public BaseGame {
 public:
  RecordingGame() { SetInstance(this); }
  void OnSoundCommand(const uint8_t* bytes, int count) override {
    calls.push_back({bytes[0], bytes[1], count});
  }
  struct Call {
    int first, second, count;
  };
  std::vector<Call> calls;
};

TEST(SimulateSoundCommand, GoesStraightToTheGame) {
  // Never deleted, so the pointer that the constructor registers stays valid.
  static RecordingGame* game = new RecordingGame();
  SoundEventQueue* queue = SoundEventQueue::GetInstance();
  testing::internal::CaptureStdout();
  SimulateSoundCommand(5, 0);
  SimulateSoundCommand(5, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Simulating sound command sound: 5 bank: 0\n"
            "Simulating sound command sound: 5 bank: 2\n");
  ASSERT_EQ(game->calls.size(), 2u);
  // Bank 0 gives the one byte 5 with a count of 1; bank 2 puts the bank first, giving 2, 5 and a
  // count of 2.
  EXPECT_EQ(game->calls[0].first, 5);
  EXPECT_EQ(game->calls[0].second, 0);
  EXPECT_EQ(game->calls[0].count, 1);
  EXPECT_EQ(game->calls[1].first, 2);
  EXPECT_EQ(game->calls[1].second, 5);
  EXPECT_EQ(game->calls[1].count, 2);
  EXPECT_EQ(queue->Size(), 0u);
}

}  // namespace
