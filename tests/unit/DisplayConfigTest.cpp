/*
 * Pins down how the display settings text is parsed: defaults, accepted number forms, flags,
 * slides and the exact messages printed. LoadText feeds a piece of text through a temporary file
 * into a fresh config and returns that config with its captured output. Two tables supply most of
 * the inputs, one checked by a function per row and the other by a single expected error line. The
 * remaining tests cover a file that cannot be opened, the shared instance and how a slide gets its
 * kind.
 */
#include "core/DisplayConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/unit/TestSupport.h"

namespace {

struct Loaded {
  DisplayConfig config;
  std::string out;
  std::string err;
};

// The temporary folder lives until this function returns, so the file exists for the whole of
// Load. Each call starts from a new config, so values left out of the text show their defaults.
Loaded LoadText(const std::string& text) {
  TestSupport::TempDir dir;
  dir.Write("DisplayConfig.txt", text);
  Loaded result;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  result.config.Load(dir.File("DisplayConfig.txt"));
  fflush(stdout);
  fflush(stderr);
  result.out = testing::internal::GetCapturedStdout();
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

struct Case {
  const char* name;
  const char* text;
  std::function<void(const DisplayConfig&)> check;
};

// Flags differ in what turns them on: vantol needs only its key, so even vantol=0 sets it, while
// show_grid=2 leaves the grid off and a later show_grid=0 does not undo an earlier 1. Brightness
// is clamped to 0 through 4, so 9 becomes 4 and -3 becomes 0. Spaces vanish even inside a value,
// and a number may carry trailing text, so 12px reads as 12.
const Case kCases[] = {
    {"zero size", "width=0\nheight=0\n",
     [](const DisplayConfig& c) {
       EXPECT_EQ(c.width, 0);
       EXPECT_EQ(c.height, 0);
     }},
    {"vantol presence", "vantol=0\n", [](const DisplayConfig& c) { EXPECT_TRUE(c.vantol); }},
    {"show_grid 2", "show_grid=2\n", [](const DisplayConfig& c) { EXPECT_FALSE(c.show_grid); }},
    {"show_grid stays on", "show_grid=1\nshow_grid=0\n",
     [](const DisplayConfig& c) { EXPECT_TRUE(c.show_grid); }},
    {"soundcalldumps", "soundcalldumps=1\n",
     [](const DisplayConfig& c) { EXPECT_TRUE(c.soundcalldumps); }},
    {"lamps flag", "disable_gameplay_lamps=1\n",
     [](const DisplayConfig& c) { EXPECT_TRUE(c.disable_gameplay_lamps); }},
    {"brightness high", "brightness=9\n", [](const DisplayConfig& c) { EXPECT_EQ(c.brightness, 4); }},
    {"brightness low", "brightness=-3\n", [](const DisplayConfig& c) { EXPECT_EQ(c.brightness, 0); }},
    {"brightness 2", "brightness=2\n", [](const DisplayConfig& c) { EXPECT_EQ(c.brightness, 2); }},
    {"no brightness", "width=5\n", [](const DisplayConfig& c) { EXPECT_EQ(c.brightness, 4); }},
    {"comment after space", "  # width=5\n", [](const DisplayConfig& c) { EXPECT_EQ(c.width, 1024); }},
    {"space removed", "bgimage=images/my back.png\n",
     [](const DisplayConfig& c) { EXPECT_EQ(c.bgimage, "images/myback.png"); }},
    {"key with spaces", "bg image = my file.png\r\n",
     [](const DisplayConfig& c) { EXPECT_EQ(c.bgimage, "myfile.png"); }},
    {"number prefix", "width=12px\n", [](const DisplayConfig& c) { EXPECT_EQ(c.width, 12); }},
    {"plus sign", "height=+480\n", [](const DisplayConfig& c) { EXPECT_EQ(c.height, 480); }},
    {"int min", "width=-2147483648\n",
     [](const DisplayConfig& c) { EXPECT_EQ(c.width, -2147483647 - 1); }},
    {"last wins", "width=800\nwidth=640\nbgimage=a.png\nbgimage=b.png\n",
     [](const DisplayConfig& c) {
       // Plain settings are overwritten by a later line, unlike slide lines, which append.
       EXPECT_EQ(c.width, 640);
       EXPECT_EQ(c.bgimage, "b.png");
     }},
    {"case matters", "Width=5\n", [](const DisplayConfig& c) { EXPECT_EQ(c.width, 1024); }},
    {"bare slide", "slide\n",
     [](const DisplayConfig& c) {
       // A line without an equals sign serves as both key and value, so the path becomes the word
       // itself.
       ASSERT_EQ(c.slides.size(), 1u);
       EXPECT_EQ(c.slides[0].path, "slide");
       EXPECT_EQ(c.slides[0].kind, 0);
     }},
    {"two slides then delay", "slide=a.png\nslide=b.png\ndelay=5\n",
     [](const DisplayConfig& c) {
       // ASSERT leaves the lambda on a wrong count, so the indexing below stays in range. The
       // delay goes to the latest slide only.
       ASSERT_EQ(c.slides.size(), 2u);
       EXPECT_EQ(c.slides[0].delay, 0);
       EXPECT_EQ(c.slides[1].delay, 5);
     }},
    {"slide fields", "slide=intro.mp4.bak\ntransition=fade\nxoffset=-4\nyoffset=7\nslide=\n",
     [](const DisplayConfig& c) {
       ASSERT_EQ(c.slides.size(), 2u);
       // The video extension counts anywhere in the path, so intro.mp4.bak is still kind 1.
       EXPECT_EQ(c.slides[0].kind, 1);
       EXPECT_EQ(c.slides[0].transition, "fade");
       EXPECT_EQ(c.slides[0].xoffset, -4);
       EXPECT_EQ(c.slides[0].yoffset, 7);
       // An empty value still adds a slide, marked by kind 2.
       EXPECT_EQ(c.slides[1].kind, 2);
       EXPECT_EQ(c.slides[1].path, "");
     }},
    {"ogv slide", "slide=x.ogv\n", [](const DisplayConfig& c) { EXPECT_EQ(c.slides.at(0).kind, 1); }},
    {"slide keys before a slide", "delay=5\nxoffset=abc\nslide=a.png\n",
     [](const DisplayConfig& c) {
       ASSERT_EQ(c.slides.size(), 1u);
       // Slide settings that come before any slide are dropped, not saved for the next one.
       EXPECT_EQ(c.slides[0].delay, 0);
       EXPECT_EQ(c.slides[0].xoffset, 0);
     }},
    {"added settings",
     "game=tz\nremote_port=0\nremote_address=0.0.0.0\nsound_bus_strobe=5\n",
     [](const DisplayConfig& c) {
       EXPECT_EQ(c.game, "tz");
       EXPECT_EQ(c.remote_port, 0);
       EXPECT_EQ(c.remote_address, "0.0.0.0");
       EXPECT_EQ(c.sound_bus_strobe, 5);
     }},
    {"added defaults", "width=5\n",
     [](const DisplayConfig& c) {
       EXPECT_EQ(c.game, "tron");
       EXPECT_EQ(c.remote_port, 9999);
       EXPECT_EQ(c.remote_address, "127.0.0.1");
       EXPECT_EQ(c.sound_bus_strobe, -1);
     }},
};

TEST(DisplayConfig, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = LoadText(c.text);
    c.check(loaded.config);
  }
}

TEST(DisplayConfig, PrintsKeysAndSlideCount) {
  Loaded loaded = LoadText("width = 1280\n\n# note\nslide=a.png\nslide\n");
  // Keys and values are echoed with their spaces removed; blank and comment lines print nothing,
  // and the slide count comes last.
  EXPECT_EQ(loaded.out, "width 1280\nslide a.png\nslide slide\nLoaded 2 slides\n");
  EXPECT_EQ(loaded.err, "");
}

struct BadNumber {
  const char* text;
  const char* line;
};

// The two width and height overflow rows sit one step outside the 32-bit int range; the lower
// limit itself is accepted in the table above.
const BadNumber kBadNumbers[] = {
    {"width=abc\n", "Invalid number for width: abc\n"},
    {"height=-\n", "Invalid number for height: -\n"},
    {"width=2147483648\n", "Invalid number for width: 2147483648\n"},
    {"height=-2147483649\n", "Invalid number for height: -2147483649\n"},
    {"width=99999999999999999999999\n", "Invalid number for width: 99999999999999999999999\n"},
    {"brightness=x2\n", "Invalid number for brightness: x2\n"},
    {"show_grid=\n", "Invalid number for show_grid: \n"},
    {"remote_port=70000\n", "Invalid number for remote_port: 70000\n"},
    {"remote_port=-1\n", "Invalid number for remote_port: -1\n"},
    {"sound_bus_strobe=-2\n", "Invalid number for sound_bus_strobe: -2\n"},
    {"slide=a\ndelay=soon\n", "Invalid number for delay: soon\n"},
};

TEST(DisplayConfig, BadNumbersKeepThePreviousValue) {
  for (const BadNumber& b : kBadNumbers) {
    SCOPED_TRACE(b.text);
    // The bad line comes after valid ones, so 800, 480 and 2 must survive it, while settings not
    // given earlier must keep their defaults.
    Loaded loaded = LoadText(std::string("width=800\nheight=480\nbrightness=2\n") + b.text);
    EXPECT_EQ(loaded.err, b.line);
    EXPECT_EQ(loaded.config.width, 800);
    EXPECT_EQ(loaded.config.height, 480);
    EXPECT_EQ(loaded.config.brightness, 2);
    EXPECT_FALSE(loaded.config.show_grid);
    EXPECT_EQ(loaded.config.remote_port, 9999);
    EXPECT_EQ(loaded.config.sound_bus_strobe, -1);
    for (const Slide& s : loaded.config.slides) EXPECT_EQ(s.delay, 0);
  }
}

// Whether a rule set of that name exists is the rule-set factory's to say, with its own line.
TEST(DisplayConfig, GameIsKeptAsWritten) {
  Loaded loaded = LoadText("game=tz\ngame=pacman\n");
  EXPECT_EQ(loaded.config.game, "pacman");
  EXPECT_EQ(loaded.err, "");
}

TEST(DisplayConfig, MissingFileKeepsDefaultsAfterReset) {
  DisplayConfig config;
  // Values are changed beforehand to show what Load resets even when the file cannot be opened:
  // grid, brightness and background return to their defaults, but width keeps 640.
  config.show_grid = true;
  config.brightness = 1;
  config.bgimage = "x.png";
  config.width = 640;
  testing::internal::CaptureStdout();
  config.Load("/nonexistent/DisplayConfig.txt");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Could not open config file /nonexistent/DisplayConfig.txt\n");
  EXPECT_FALSE(config.show_grid);
  EXPECT_EQ(config.brightness, 4);
  EXPECT_EQ(config.bgimage, "");
  EXPECT_EQ(config.width, 640);
  EXPECT_EQ(config.height, 600);
}

TEST(DisplayConfig, OneProcessWideRecord) {
  DisplayConfig* a = DisplayConfig::GetInstance();
  EXPECT_EQ(a, DisplayConfig::GetInstance());
  // Relies on nothing earlier in the process having changed the size of this shared record.
  EXPECT_EQ(a->width, 1024);
  EXPECT_EQ(a->height, 600);
}

TEST(Slide, KindFromPath) {
  const struct {
    const char* path;
    // The dot matters: a bare mp4 is kind 0, while clip.ogv.old is kind 1.
    int kind;
  } cases[] = {{"", 2}, {"a.png", 0}, {"a.mp4", 1}, {"clip.ogv.old", 1}, {"mp4", 0}};
  for (const auto& c : cases) {
    // Three different numbers, so swapped constructor arguments would show up.
    Slide s(c.path, 3, 4, 5);
    EXPECT_EQ(s.kind, c.kind) << c.path;
    EXPECT_EQ(s.delay, 3);
    EXPECT_EQ(s.xoffset, 4);
    EXPECT_EQ(s.yoffset, 5);
    EXPECT_EQ(s.transition, "");
  }
}

}  // namespace
