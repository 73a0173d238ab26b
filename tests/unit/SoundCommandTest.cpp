/*
 * Decodes byte arrays into sound and bank and checks the 16-bit key built from them.
 */
#include "game/SoundCommand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SoundCommand, DecodesBytesIntoSoundAndBank) {
  struct Case {
    std::vector<uint8_t> bytes;
    int count;
    uint8_t sound, bank;
    uint16_t key;
  };
  // With a count of 2 or more the first byte is the bank: {2, 5} gives 2 * 256 + 5 = 517. Lower
  // counts, even 0 and -1, take the first byte as the sound with bank 0.
  const Case cases[] = {
      {{2, 5}, 2, 5, 2, 517},
      {{0x22}, 1, 0x22, 0, 34},
      {{0x22, 9}, 1, 0x22, 0, 34},
      {{0x30, 7}, 0, 0x30, 0, 48},
      {{0x30, 7}, -1, 0x30, 0, 48},
      {{0x79, 8, 9}, 3, 8, 0x79, 0x7908},
      {{0xFF, 0xFF}, 2, 0xFF, 0xFF, 65535},
      {{0, 0x40}, 2, 0x40, 0, 64},
      {{1, 0}, 2, 0, 1, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " key " << c.key);
    const SoundCommand command = SoundCommand::Decode(c.bytes.data(), c.count);
    EXPECT_EQ(command.sound, c.sound);
    EXPECT_EQ(command.bank, c.bank);
    EXPECT_EQ(command.Key(), c.key);
  }
}

}  // namespace
