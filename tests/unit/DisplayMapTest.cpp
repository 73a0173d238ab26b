/*
 * Checks how bar-separated sound map lines turn into SoundCall records, one line at a time through
 * ReadLine and as a whole file through Load. Accepted calls are announced on stdout and rejected
 * lines are reported on stderr, while comments and blank lines stay silent. Small helpers rebuild
 * that console text exactly, so both streams are compared in full rather than searched. Capture of
 * both streams has to start before the call under test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/wpc/custom/DisplayMap.h"
#include "tests/unit/TestSupport.h"

namespace {

// The text ends with a blank line, so the output of a file with several calls is the plain
// concatenation of these blocks in file order.
std::string Registration(unsigned number, const std::string& folder, unsigned mode,
                         unsigned interject, const std::string& name) {
  return "Registered sound call " + std::to_string(number) + "\n   Directory: " + folder +
         "\n   Selection Mode: " + std::to_string(mode) + "\n   Interject: " +
         std::to_string(interject) + "\n   Pretty Name: " + name + "\n\n";
}

// The line has to be passed with its whitespace already removed, because the report quotes the
// stripped form: " 1 | 2 " is reported as "1|2" with 2 pieces. A line without a bar counts as one
// piece.
std::string ShortLine(const std::string& line, size_t pieces) {
  return "Invalid line: " + line + "\nExpected 5 elements in line, got " +
         std::to_string(pieces) + "\n";
}

// Pieces count from 1, so the sound number is 1, the selection mode 3 and the interject 4. The
// last argument is the stripped piece itself, empty when nothing stands between the bars.
std::string BadNumber(const std::string& line, int piece, const std::string& meaning,
                      const std::string& got) {
  return "Invalid line: " + line + "\nExpected a decimal number within int range in piece " +
         std::to_string(piece) + " (" + meaning + "), got " + got + "\n";
}

// Holds the values expected after narrowing to 16 and 8 bits, not the numbers as written in the
// line.
struct Call {
  uint16_t number;
  const char* folder;
  uint8_t mode;
  uint8_t interject;
  const char* name;
};

// An empty call means the line yields nothing, and err then tells the two reasons apart: text for
// a rejected line, nothing for a comment or blank one.
struct Case {
  const char* what;
  std::string line;
  std::optional<Call> call;
  std::string err;
};

TEST(DisplayMap, EachLineGivesACallOrIsSkippedWithItsReport) {
  // Whitespace goes first, even inside fields, and only then is a leading # looked for. Pieces
  // past the fifth are dropped. A number needs leading digits after an optional sign, so "12abc"
  // reads as 12. It must fit int and is then cut to the field's width: 65584 - 65536 gives 48,
  // -65535 gives 1, and in 8 bits 257 gives 1 and 512 gives 0. 2147483648 is past int and is
  // reported instead of cut.
  const Case cases[] = {
      {"good", "48|Events/Extra|0|1|ExtraBall", Call{48, "Events/Extra", 0, 1, "ExtraBall"}, ""},
      {"four pieces", "48|Events/Extra|0|1", std::nullopt, ShortLine("48|Events/Extra|0|1", 4)},
      {"one piece", "48", std::nullopt, ShortLine("48", 1)},
      {"six pieces", "7|A|1|0|Name|extra", Call{7, "A", 1, 0, "Name"}, ""},
      {"seven pieces", "7|A|1|0|Name|x|y", Call{7, "A", 1, 0, "Name"}, ""},
      {"trailing bar", "9|A|2|3|", Call{9, "A", 2, 3, ""}, ""},
      {"empty folder", "9||0|0|Root", Call{9, "", 0, 0, "Root"}, ""},
      {"comment", "#48|A|0|0|x", std::nullopt, ""},
      {"comment after spaces", " \t # 48|A|0|0|x", std::nullopt, ""},
      {"blank", "", std::nullopt, ""},
      {"only whitespace", " \t\r\v\f", std::nullopt, ""},
      {"hash inside is data", "5|A#B|0|0|n#1", Call{5, "A#B", 0, 0, "n#1"}, ""},
      {"whitespace inside fields", " 4 8 | Events / Extra | 1 |\t0 | Pretty  Name \r",
       Call{48, "Events/Extra", 1, 0, "PrettyName"}, ""},
      {"short after whitespace", " 1 | 2 ", std::nullopt, ShortLine("1|2", 2)},
      {"negative number", "-1|A|0|0|n", Call{65535, "A", 0, 0, "n"}, ""},
      {"negative to low bits", "-65535|A|-1|-2|n", Call{1, "A", 255, 254, "n"}, ""},
      {"int minimum", "-2147483648|A|0|0|n", Call{0, "A", 0, 0, "n"}, ""},
      {"int maximum", "2147483647|A|0|0|n", Call{65535, "A", 0, 0, "n"}, ""},
      {"wider than the field", "65584|A|257|512|n", Call{48, "A", 1, 0, "n"}, ""},
      {"plus sign", "+12|A|+1|+0|n", Call{12, "A", 1, 0, "n"}, ""},
      {"digits then text", "12abc|A|1x|0y|n", Call{12, "A", 1, 0, "n"}, ""},
      {"no number", "abc|A|0|0|n", std::nullopt,
       BadNumber("abc|A|0|0|n", 1, "sound number", "abc")},
      {"empty number", "|A|0|0|n", std::nullopt, BadNumber("|A|0|0|n", 1, "sound number", "")},
      {"sign alone", "-|A|0|0|n", std::nullopt, BadNumber("-|A|0|0|n", 1, "sound number", "-")},
      {"bad selection mode", "1|A|x|0|n", std::nullopt,
       BadNumber("1|A|x|0|n", 3, "selection mode", "x")},
      {"bad interject", "1|A|0||n", std::nullopt, BadNumber("1|A|0||n", 4, "interject", "")},
      {"above int", "2147483648|A|0|0|n", std::nullopt,
       BadNumber("2147483648|A|0|0|n", 1, "sound number", "2147483648")},
      {"below int", "1|A|-2147483649|0|n", std::nullopt,
       BadNumber("1|A|-2147483649|0|n", 3, "selection mode", "-2147483649")},
      {"far above int", "1|A|0|99999999999999999999999|n", std::nullopt,
       BadNumber("1|A|0|99999999999999999999999|n", 4, "interject",
                 "99999999999999999999999")},
      {"first bad piece only", "x|A|y|z|n", std::nullopt,
       BadNumber("x|A|y|z|n", 1, "sound number", "x")},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<SoundCall> got = DisplayMap::ReadLine(c.line);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, c.err);
    // Has to be an ASSERT, because the code below dereferences both optionals. A mismatch ends the
    // test and leaves the remaining rows unchecked.
    ASSERT_EQ(got.has_value(), c.call.has_value());
    if (!got) {
      // A rejected or skipped line must not announce a registration.
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_EQ(got->soundNumber, c.call->number);
    EXPECT_EQ(got->directory, c.call->folder);
    EXPECT_EQ(got->selectionMode, c.call->mode);
    EXPECT_EQ(got->interject, c.call->interject);
    EXPECT_EQ(got->prettyName, c.call->name);
    // The state and last hit time do not come from the line and have to start at zero.
    EXPECT_EQ(got->state, 0);
    EXPECT_EQ(got->lastHitTicks, 0u);
    EXPECT_EQ(out, Registration(c.call->number, c.call->folder, c.call->mode, c.call->interject,
                                c.call->name));
  }
}

TEST(DisplayMap, LoadingGoesOnPastBadLinesInFileOrder) {
  TestSupport::TempDir dir;
  // Mixes a CRLF ending, a blank line, two bad lines and a last line without a newline. Sound 48
  // appears twice on purpose: both entries are kept, in order, and neither replaces the other.
  dir.Write("displaymap.txt",
            "# sound|folder|mode|interject|name\n"
            "48|One|0|1|First\r\n"
            "\n"
            "oops|One|0|0|Bad\n"
            "49|Two\n"
            "304 | Three | 1 | 0 | Third Call\n"
            "48|Other|0|0|Second");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const std::vector<SoundCall> calls = DisplayMap::Load(dir.File("displaymap.txt"));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  // Stops here on a wrong count, since the checks below index up to 2.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].prettyName, "First");
  EXPECT_EQ(calls[1].soundNumber, 304);
  EXPECT_EQ(calls[1].prettyName, "ThirdCall");
  EXPECT_EQ(calls[2].soundNumber, 48);
  EXPECT_EQ(calls[2].directory, "Other");
  EXPECT_EQ(out, Registration(48, "One", 0, 1, "First") + Registration(304, "Three", 1, 0,
                                                                        "ThirdCall") +
                     Registration(48, "Other", 0, 0, "Second"));
  // Each stream keeps file order, but how the two interleave is not checked.
  EXPECT_EQ(err, BadNumber("oops|One|0|0|Bad", 1, "sound number", "oops") +
                     ShortLine("49|Two", 2));
}

TEST(DisplayMap, AMissingMapOrAFolderInItsPlaceLoadsNothingWithOneLine) {
  TestSupport::TempDir dir;
  // Writing a file inside it makes "folder" a real directory, while no displaymap.txt exists at
  // the top level. The two paths below are thus a missing file and a directory.
  dir.Write("folder/displaymap.txt", "1|A|0|0|n\n");
  for (const std::string& path : {dir.File("displaymap.txt"), dir.File("folder")}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(DisplayMap::Load(path).empty());
    // An absent map counts as normal, so the notice goes to stdout and stderr stays empty.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No display map found in " + path + " - nothing to load\n");
  }
}

}  // namespace
