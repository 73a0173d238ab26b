/*
 * Checks how a byte stream is cut into lines: chunks go in through Append, and NextLine is called
 * until it gives nothing. A CRLF completes a line; the CR stays in the returned text and the LF
 * does not. Unfinished text waits for a later Append.
 */
#include "server/LineFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct FramingCase {
  const char* what;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

// A newline without a CR releases nothing by itself but still splits: "one\n" gives no line until
// "two\r\n" arrives, then "one" and "two\r" come out together.
const FramingCase kCases[] = {
    {"two lines in one chunk", {"{\"a\":1}\r\n{\"b\":2}\r\n"}, {"{\"a\":1}\r", "{\"b\":2}\r"}},
    {"bare newline waits for a later CRLF", {"one\n", "two\r\n"}, {"one", "two\r"}},
    {"bare newline alone stays", {"one\n"}, {}},
    {"CRLF split across chunks", {"x\r", "\ny\r\n"}, {"x\r", "y\r"}},
    {"partial line stays", {"abc\r\nde"}, {"abc\r"}},
    {"empty lines", {"\r\n\r\n"}, {"\r", "\r"}},
    {"byte by byte", {"a", "b", "\r", "\n", "c", "\r", "\n"}, {"ab\r", "c\r"}},
};

// Empties the framer after each chunk, so a case also shows what is carried from one append to the
// next.
std::vector<std::string> Frame(const std::vector<std::string>& chunks) {
  LineFramer framer(1024);
  std::vector<std::string> lines;
  for (const auto& c : chunks) {
    framer.Append(c.data(), c.size());
    while (auto line = framer.NextLine()) lines.push_back(*line);
  }
  return lines;
}
}  // namespace

TEST(LineFramer, SplitsLinesAsTheyArrive) {
  for (const auto& c : kCases) EXPECT_EQ(Frame(c.chunks), c.lines) << c.what;
}

// The limit of 8 leaves out the line ending: eight x and a CR, nine bytes, still fit, while a
// ninth x overflows. A line ahead of the long one is delivered, but "cd" behind it is not.
TEST(LineFramer, OverflowsOnALineLongerThanTheLimit) {
  struct {
    std::string bytes;
    bool overflowed;
    int lines;
  } cases[] = {
      {std::string(8, 'x'), false, 0},
      {std::string(9, 'x'), true, 0},
      {std::string(8, 'x') + "\r", false, 0},
      {std::string(7, 'x') + "\r\n", false, 1},
      {std::string(8, 'x') + "\r\n", false, 1},
      {std::string(9, 'x') + "\r\n", true, 0},
      {"ab\r\n" + std::string(9, 'x') + "\r\ncd\r\n", true, 1},
      {"ab\r\n" + std::string(8, 'x'), false, 1},
      {"ab\r\n" + std::string(9, 'x'), true, 1},
  };
  for (const auto& c : cases) {
    LineFramer framer(8);
    framer.Append(c.bytes.data(), c.bytes.size());
    int lines = 0;
    while (framer.NextLine()) ++lines;
    EXPECT_EQ(framer.Overflowed(), c.overflowed) << c.bytes;
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
}

TEST(LineFramer, LongStreamKeepsOrder) {
  LineFramer framer(64);
  std::vector<std::string> got;
  for (int i = 0; i < 5000; ++i) {
    std::string line = std::to_string(i) + "\r\n";
    framer.Append(line.data(), line.size());
    while (auto l = framer.NextLine()) got.push_back(*l);
  }
  ASSERT_EQ(got.size(), 5000u);
  for (int i = 0; i < 5000; ++i) EXPECT_EQ(got[i], std::to_string(i) + "\r");
}
