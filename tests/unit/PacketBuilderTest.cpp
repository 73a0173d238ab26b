/*
 * Checks the checksum and the byte frames built around a payload. A frame is 0x02, the total
 * length, the payload, a CRC over the payload alone, then 0x04. Payload goes in through PutByte or
 * Write, Finish closes the frame, and only then does GetByte hand it out; Reset makes the builder
 * writable again.
 */
#include "core/PacketBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Crc8.h"

namespace {

// GetByte returns -1 when nothing is left, so a zero byte in the frame does not end the loop.
std::vector<int> Drain(PacketBuilder& builder) {
  std::vector<int> out;
  for (int b = builder.GetByte(); b >= 0; b = builder.GetByte()) out.push_back(b);
  return out;
}

std::vector<int> FrameOf(const std::string& payload) {
  PacketBuilder builder;
  builder.Write(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  builder.Finish();
  return Drain(builder);
}

TEST(Crc8, CheckValues) {
  const struct {
    std::string bytes;
    uint8_t crc;
  } cases[] = {{"123456789", 0xA1}, {"", 0x00}, {"abc", 0x42}, {std::string(1, '\x01'), 0x5E}};
  for (const auto& c : cases) {
    Crc8 crc;
    EXPECT_EQ(crc.Compute(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.crc)
        << c.bytes;
  }
}

TEST(Crc8, UpdateLeavesTheStateAlone) {
  Crc8 crc;
  const uint8_t bytes[] = {'1', '2', '3'};
  uint8_t first = crc.Update(bytes, 3);
  EXPECT_EQ(crc.Update(bytes, 3), first);
  crc.Clear();
  EXPECT_EQ(crc.Update(bytes, 3), crc.Compute(bytes, 3));
}

// The length counts the four framing bytes too: "abc" gives 3 + 4 = 7, an empty payload 4.
TEST(PacketBuilder, Frames) {
  EXPECT_EQ(FrameOf("abc"), (std::vector<int>{0x02, 0x07, 0x61, 0x62, 0x63, 0x42, 0x04}));
  EXPECT_EQ(FrameOf(""), (std::vector<int>{0x02, 0x04, 0x00, 0x04}));
}

TEST(PacketBuilder, HoldsAtMost124PayloadBytes) {
  PacketBuilder builder;
  for (int i = 0; i < 124; ++i) EXPECT_TRUE(builder.PutByte(static_cast<uint8_t>(i))) << i;
  EXPECT_FALSE(builder.PutByte(0xEE));

  PacketBuilder big;
  std::vector<uint8_t> payload(130);
  // Multiplying by 7 wraps past 255 but repeats no value within the payload, so a shifted or
  // swapped byte shows.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  // Write keeps what fits and returns that count: 124 of 130, making a frame of 124 + 4 = 128
  // bytes.
  EXPECT_EQ(big.Write(payload.data(), payload.size()), 124u);
  big.Finish();
  EXPECT_EQ(big.Available(), 128);
  std::vector<int> frame = Drain(big);
  ASSERT_EQ(frame.size(), 128u);
  EXPECT_EQ(frame[0], 0x02);
  EXPECT_EQ(frame[1], 128);
  for (size_t i = 0; i < 124; ++i) EXPECT_EQ(frame[2 + i], payload[i]);
  Crc8 crc;
  EXPECT_EQ(frame[126], crc.Compute(payload.data(), 124));
  EXPECT_EQ(frame[127], 0x04);
}

// Before Finish nothing can be read; after it nothing can be added, even once the frame is
// drained, until Reset.
TEST(PacketBuilder, ReadingAfterFinish) {
  PacketBuilder builder;
  builder.PutByte('a');
  EXPECT_EQ(builder.GetByte(), -1);
  EXPECT_EQ(builder.Available(), 0);
  builder.Finish();
  EXPECT_FALSE(builder.PutByte('b'));
  EXPECT_EQ(builder.Available(), 5);
  EXPECT_EQ(builder.GetByte(), 0x02);
  EXPECT_EQ(builder.Available(), 4);
  builder.GetByte();
  builder.GetByte();
  builder.GetByte();
  EXPECT_EQ(builder.GetByte(), 0x04);
  EXPECT_EQ(builder.Available(), 0);
  EXPECT_EQ(builder.GetByte(), -1);
  builder.Reset();
  EXPECT_TRUE(builder.PutByte('b'));
}

TEST(PacketBuilder, SecondFinishChangesNothing) {
  PacketBuilder builder;
  builder.Write(reinterpret_cast<const uint8_t*>("abc"), 3);
  builder.Finish();
  EXPECT_EQ(builder.GetByte(), 0x02);
  // Must neither rewind the reader nor append a second trailer: 6 of the 7 bytes remain.
  builder.Finish();
  EXPECT_EQ(builder.Available(), 6);
  std::vector<int> rest = Drain(builder);
  EXPECT_EQ(rest, (std::vector<int>{0x07, 0x61, 0x62, 0x63, 0x42, 0x04}));
}

}  // namespace
