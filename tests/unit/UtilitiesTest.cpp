/*
 * Checks free helper functions for text, key codes, random values, files, colours and time, mostly
 * by running tables of inputs past them. Random helpers are called often enough that missing a
 * possible value is practically impossible. The file picks share a scratch folder and a wrapper
 * that keeps the lines printed during the last pick.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "tests/unit/TestSupport.h"

namespace {

using Pieces = std::vector<std::string>;

// Empty pieces are kept, also at the ends, so "|" gives two. An empty text gives no piece at all,
// and an empty delimiter leaves the text whole.
TEST(Split, Cases) {
  struct Case {
    std::string text, delimiter;
    Pieces pieces;
  };
  const Case cases[] = {
      {"a|b|", "|", {"a", "b", ""}},
      {"|a", "|", {"", "a"}},
      {"", "|", {}},
      {"abc", "|", {"abc"}},
      {"a||b", "|", {"a", "", "b"}},
      {"|", "|", {"", ""}},
      {"one::two::three", "::", {"one", "two", "three"}},
      {"a:b", "", {"a:b"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.delimiter);
    EXPECT_EQ(Split(c.text, c.delimiter), c.pieces);
  }
}

// Letters map to 1 to 26 and digits to 27 to 36, with four punctuation marks given codes of their
// own. The other inputs come back unchanged, 'A' and '%' (37 in ASCII) among them.
TEST(MapKeyCode, Table) {
  const std::pair<int, int> cases[] = {{'a', 1},  {'q', 17},  {'z', 26},  {'0', 27}, {'9', 36},
                                       {',', 72}, {'-', 61},  {'.', 73},  {'/', 74}, {'%', 37},
                                       {43, 43},  {200, 200}, {'A', 'A'}, {0, 0},    {255, 255}};
  for (auto [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(MapKeyCode(static_cast<uint8_t>(in)), out);
  }
}

TEST(RandomString, LengthAndAlphabet) {
  EXPECT_EQ(RandomString(0), "");
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::set<char> seen;
  for (int i = 0; i < 50; ++i) {
    std::string s = RandomString(40);
    ASSERT_EQ(s.size(), 40u);
    for (char c : s) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << c;
      seen.insert(c);
    }
  }
  // 2000 draws over 62 letters reach nearly all of them.
  EXPECT_GT(seen.size(), 55u);
  EXPECT_NE(RandomString(32), RandomString(32));
}

// Both bounds can be drawn, and reversed bounds are accepted: 5 and 1 must yield the five values 1
// to 5.
TEST(RandomInt, StaysInBounds) {
  struct Case {
    int lo, hi;
  };
  for (Case c : {Case{3, 3}, Case{-2, 2}, Case{5, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.lo);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(RandomInt(c.lo, c.hi));
    const int lo = std::min(c.lo, c.hi), hi = std::max(c.lo, c.hi);
    EXPECT_EQ(*seen.begin(), lo);
    EXPECT_EQ(*seen.rbegin(), hi);
    EXPECT_EQ(seen.size(), static_cast<size_t>(hi - lo + 1));
  }
}

TEST(FileTests, ExistsAndDirectory) {
  TestSupport::TempDir dir;
  dir.Write("file.txt", "x");
  // A relative link target is resolved from the link's own folder. The checks follow links, so one
  // that leads nowhere counts as missing.
  ASSERT_EQ(symlink("file.txt", dir.File("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir.File("dangling").c_str()), 0);
  struct Case {
    std::string path;
    bool exists, directory;
  };
  const Case cases[] = {
      {dir.Path(), true, true},
      {dir.File("file.txt"), true, false},
      {dir.File("link"), true, false},
      {dir.File("dangling"), false, false},
      {dir.File("missing"), false, false},
      {"", false, false},
      {"/dev/null", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.exists);
    EXPECT_EQ(IsDirectory(c.path), c.directory);
  }
}

class FilePick : public ::testing::Test {
 protected:
  void SetUp() override {
    // Beside one plain match these are near misses for mp4: another case, another extension, a
    // name without a dot, and below a folder with a matching name.
    for (const char* name : {"a.mp4", "b.MP4", "notes.txt", "mp4"}) dir.Write(name, "");
    mkdir(dir.File("sub.mp4").c_str(), 0700);
  }
  std::string Pick(const std::string& directory, const std::string& extension) {
    testing::internal::CaptureStdout();
    std::string path = GetRandomFile(directory, extension);
    out = testing::internal::GetCapturedStdout();
    return path;
  }
  TestSupport::TempDir dir;
  std::string out;
};

TEST_F(FilePick, RandomFileMatchesTheExtensionExactly) {
  std::set<std::string> picked;
  for (int i = 0; i < 40; ++i) picked.insert(Pick(dir.Path(), "mp4"));
  EXPECT_EQ(picked, (std::set<std::string>{dir.File("a.mp4"), dir.File("mp4")}));
  EXPECT_EQ(out.rfind("Getting random file in dir " + dir.Path() + "\n", 0), 0u);
  for (const char* line : {"mp4mp4\n", "mp4MP4\n", "mp4txt\n", "PASS a.mp4\n", "PASS mp4\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  // Covers the last pick alone: one heading, a comparison line for each of the four files, and a
  // PASS line for each of the two matches.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 4 + 2);
  EXPECT_EQ(out.find("sub"), std::string::npos);
}

TEST_F(FilePick, AnEmptyExtensionAcceptsEveryFile) {
  std::set<std::string> picked;
  // The trailing slash must not show up doubled in the returned path.
  for (int i = 0; i < 200; ++i) picked.insert(Pick(dir.Path() + "/", ""));
  EXPECT_EQ(picked, (std::set<std::string>{dir.File("a.mp4"), dir.File("b.MP4"),
                                           dir.File("notes.txt"), dir.File("mp4")}));
}

TEST_F(FilePick, NothingToPick) {
  EXPECT_EQ(Pick(dir.Path(), "png"), "");
  EXPECT_EQ(Pick(dir.File("missing"), ""), "");
  EXPECT_EQ(out, "Getting random file in dir " + dir.File("missing") + "\n");
  EXPECT_EQ(GetFileByIndex(dir.File("missing"), 0, ""), "");
  // With no match there is no count to wrap the index by, so the result is empty.
  EXPECT_EQ(GetFileByIndex(dir.Path(), 3, "png"), "");
}

TEST_F(FilePick, ByIndexCountsInSortedOrder) {
  // Written out of order, so that sorting and not creation order decides the result. The index
  // wraps at the four matches: 5 and 301 both leave 1 and pick b.mp4.
  for (const char* name : {"c.mp4", "b.mp4"}) dir.Write(name, "");
  const std::string sorted[] = {dir.File("a.mp4"), dir.File("b.mp4"), dir.File("c.mp4"),
                                dir.File("mp4")};
  for (unsigned index : {0u, 1u, 2u, 3u, 5u, 301u}) {
    SCOPED_TRACE(index);
    for (const std::string& d : {dir.Path(), dir.Path() + "/"}) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(GetFileByIndex(d, index, "mp4"), sorted[index % 4]);
      out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
      EXPECT_NE(out.find("  b.mp4\n"), std::string::npos);
    }
  }
}

TEST(Colors, EqualityAndEmptySet) {
  EXPECT_TRUE(ColorsEqual({1, 2, 3, 4}, {1, 2, 3, 4}));
  for (SDL_Color other :
       {SDL_Color{0, 2, 3, 4}, SDL_Color{1, 0, 3, 4}, SDL_Color{1, 2, 0, 4}, SDL_Color{1, 2, 3, 0}})
    EXPECT_FALSE(ColorsEqual({1, 2, 3, 4}, other));
  EXPECT_TRUE(IsEmptyColorSet({0, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}));
  EXPECT_FALSE(IsEmptyColorSet({1, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}));
  // A single alpha of 1 is enough to make the set count as filled.
  for (int i = 0; i < 3; ++i) {
    ColorSet set{0, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    set.colors[i].a = 1;
    EXPECT_FALSE(IsEmptyColorSet(set)) << i;
  }
}

TEST(CurrentTime, IsTheCalendarTime) {
  // Bracketing the call between two readings keeps the test valid when a second ticks over in
  // between.
  const time_t before = time(nullptr);
  const time_t now = CurrentTime();
  EXPECT_GE(now, before);
  EXPECT_LE(now, time(nullptr));
}

}  // namespace
