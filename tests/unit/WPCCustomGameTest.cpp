/*
 * Drives a WPCCustomGame with raw sound command bytes and checks what comes out: the log text, the
 * player command lines, the overlay lines on the boot scene and the state kept for each sound
 * call. A typical test loads the sound map with Boot, sends bytes with Command, moves the fake
 * clock by hand and then compares. The clock, the display manager, its configuration and the font
 * registry are process-wide singletons or statics, so the order of setup steps within a test
 * matters. Time decides whether a call may play again, and FinishVideos has to end one interjected
 * video before the next can start.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "display/FontRegistry.h"
#include "display/TextObject.h"
#include "tests/unit/CustomRig.h"
#include "tests/unit/TestSupport.h"

using namespace CustomTest;

namespace {

// One entry of each kind: numbers reached by one, two and three bytes, interjected and looping
// videos, random and sequential picks, a number listed twice, an empty folder and the root.
const char* const kMap =
    "# number|folder|mode|interject|name\n"
    "48|One|0|1|Extra Ball\n"
    "304|Three|1|0|Clu Mode\n"
    "31248|Other|0|0|Other Loop\n"
    "5|Three|0|1|Random Three\n"
    "48|Other|0|0|Shadowed\n"
    "6|Empty|0|0|Nothing\n"
    "7||1|1|Root\n"
    "8|Empty|1|1|Nothing Interjected\n"
    "9|Other|1|0|Seq Other\n"
    "10|Three|1|1|Seq Interject\n"
    "11|Other|1|0|Same Other\n";

// Looks a call up by its stored name, which has lost the spaces of the map: "Clu Mode" is found as
// "CluMode". An unknown name throws, so a typo in a test fails at once instead of comparing
// against the wrong entry.
const SoundCall& CallNamed(const WPCCustomGame& game, const std::string& name) {
  for (const SoundCall& call : game.SoundCalls())
    if (call.prettyName == name) return call;
  throw std::runtime_error("no call " + name);
}

using TestSupport::Count;
using TestSupport::Near;

// The overlay keeps its own list of lines, but each entry holds just a weak handle to the text
// object, which the scene owns. The helpers here go through that list, so they see the lines in
// overlay order.
class WPCCustomGameTest : public Rig {
 protected:
  // Hits and unmapped numbers add an overlay line once this flag is on. Tests that compare line
  // counts or positions call it after Boot and before the first command they want to see.
  void ShowOverlay() { DisplayConfig::GetInstance()->soundcalldumps = true; }

  // Gives null when the scene has already dropped the object or when it is no TextObject, and
  // throws for an index past the last line. Index 0 is the oldest line, which is "System ready"
  // until it is rolled out.
  std::shared_ptr<TextObject> Line(size_t i) const {
    return std::dynamic_pointer_cast<TextObject>(game->OverlayLines().at(i).text.lock());
  }

  // Drawn pixels of a colour within one overlay row, left part of the screen; the band leaves
  // out the rows that the line above reaches into (the font is taller than 24 pixels).
  int PixelsInRow(int row, SDL_Color colour) {
    // The overlay objects reach the screen pixels only by way of an update and a render, so both
    // run before counting. Row 1, for example, is then sampled from y = 30 to y = 45.
    DisplayManager::GetInstance()->Update(Clock::Now(), false);
    DisplayManager::GetInstance()->Render();
    int n = 0;
    for (int y = row * 24 + 6; y < row * 24 + 22; y++)
      for (int x = 0; x < 400; x++)
        if (TestSupport::Near(screen->Pixel(x, y), colour, 40)) n++;
    return n;
  }
};

// Checks the state right after start-up, before any command: player settings, the parsed map, the
// registration log and the single red overlay line.
TEST_F(WPCCustomGameTest, InitSetsThePlayerLoadsTheMapAndShowsSystemReady) {
  Boot(kMap);
  EXPECT_EQ(initErr, "");
  EXPECT_EQ(game->videoWindow, "0,0,1280,544");
  EXPECT_EQ(game->videoLayer, 100);
  ASSERT_EQ(game->SoundCalls().size(), 11u);
  EXPECT_EQ(game->SoundCalls()[0].prettyName, "ExtraBall");
  EXPECT_EQ(game->SoundCalls()[10].soundNumber, 11);
  // Position 0 means the log begins with the first map entry, so nothing may be printed ahead of
  // it.
  EXPECT_EQ(initOut.find("Registered sound call 48\n   Directory: One\n   Selection Mode: 0\n"
                         "   Interject: 1\n   Pretty Name: ExtraBall\n\n"),
            0u);
  // The eleven map entries are kept as sound calls and add nothing to the callback table.
  EXPECT_TRUE(game->soundCallbacks.empty());
  // Shown whatever "soundcalldumps" says.
  EXPECT_FALSE(DisplayConfig::GetInstance()->soundcalldumps);
  ASSERT_EQ(game->OverlayLines().size(), 1u);
  const auto& line = game->OverlayLines()[0];
  // The line gets a generated name of eight letters or digits. That name is what finds the object
  // on the scene a few lines below, so it must agree with the name in the overlay list.
  EXPECT_EQ(line.name.size(), 8u);
  for (char c : line.name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << line.name;
  auto text = Line(0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(BootScene()->FindObject(line.name), text);
  EXPECT_EQ(text->Text(), "System ready");
  EXPECT_EQ(text->Get<int>("x"), 0);
  EXPECT_EQ(text->Get<int>("y"), 0);
  EXPECT_EQ(text->Get<int>("renderOrder"), 10000000);
  EXPECT_TRUE(text->Get<bool>("active"));
  EXPECT_TRUE(Near(text->foreground, {255, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(text->background, {0, 0, 0, 255}, 0));
  EXPECT_EQ(text->Alignment(), 0);
  EXPECT_EQ(text->MaxWidth(), 1280);
  EXPECT_EQ(text->LineHeight(), 24);
  EXPECT_EQ(text->font, FontRegistry::GetInstance()->Find("system24"));
  EXPECT_GT(PixelsInRow(0, {255, 0, 0, 255}), 30);
  EXPECT_EQ(PixelsInRow(1, {255, 0, 0, 255}), 0);
}

// With no map there is nothing to match, yet start-up succeeds and commands are still logged and
// dispatched. The overlay text then ends after the number and its five spaces, in red, as for any
// unmapped number.
TEST_F(WPCCustomGameTest, WithoutAMapEveryCommandOnlyLogsItsNumber) {
  game = std::make_unique<WPCCustomGame>(mapDir.File("none.txt"));
  testing::internal::CaptureStdout();
  game->Init();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "No display map found in " + mapDir.File("none.txt") + " - nothing to load\n");
  EXPECT_TRUE(game->SoundCalls().empty());
  EXPECT_EQ(OverlayTexts(), std::vector<std::string>{"System ready"});
  ShowOverlay();
  EXPECT_EQ(Command({0x30}), "Sound 48 playing \nCallback index triggered = 48\n");
  EXPECT_EQ(OverlayTexts(), (std::vector<std::string>{"System ready", "Triggered 48     "}));
  EXPECT_TRUE(Near(Line(1)->foreground, {255, 0, 0, 255}, 0));
}

TEST_F(WPCCustomGameTest, TheDefaultMapIsDisplaymapTxtInTheWorkingDirectory) {
  mapDir.Write("displaymap.txt", "48|One|0|1|Here\n");
  const std::string before = std::filesystem::current_path();
  // The default path is relative, so the directory must stay changed through both construction and
  // Init. It is restored before the checks on the result, because a failing ASSERT leaves the test
  // early and the working directory belongs to the whole process.
  ASSERT_EQ(chdir(mapDir.Path().c_str()), 0);
  game = std::make_unique<WPCCustomGame>();
  testing::internal::CaptureStdout();
  game->Init();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(chdir(before.c_str()), 0);
  ASSERT_EQ(game->SoundCalls().size(), 1u);
  EXPECT_EQ(game->SoundCalls()[0].prettyName, "Here");
}

// Compares whole outputs, so spacing and missing line breaks count too. A debounced hit logs
// exactly what an unmapped number logs. The 20100 in the video messages is the start tick of 20000
// plus the 100 ms advanced before the second command.
TEST_F(WPCCustomGameTest, ExactOutputOfAHitADebouncedHitAndAnUnmappedNumber) {
  Boot(kMap);
  EXPECT_EQ(Command({0x30}),
            "Sound 48 playing (HIT) ExtraBall Getting random file in dir /boot/assets/One\n"
            "mp4mp4\n"
            "PASS clip.mp4\n"
            " Random=/boot/assets/One/clip.mp4Interjecting video /boot/assets/One/clip.mp4\n"
            " Interject=1 Loop=0\n"
            "Callback index triggered = 48\n");
  Clock::Advance(100);
  EXPECT_EQ(Command({0x30}), "Sound 48 playing \nCallback index triggered = 48\n");
  EXPECT_EQ(Command({0x22}), "Sound 34 playing \nCallback index triggered = 34\n");
  EXPECT_EQ(Command({0x09}),
            "Sound 9 playing (HIT) SeqOther   clip.mp4\n"
            "State=0 Sequential=/boot/assets/Other/clip.mp4"
            "[20100] Got video play request for /boot/assets/Other/clip.mp4 (current video path "
            "is )\n"
            "[20100] Playing video /boot/assets/Other/clip.mp4    layer=100\n"
            " Interject=0 Loop=1\n"
            "Callback index triggered = 9\n");
  // The overlay is off: only the first line is on the scene.
  EXPECT_EQ(OverlayTexts(), std::vector<std::string>{"System ready"});
}

// The first byte is the high one: 0x01, 0x30 gives 1 * 256 + 48 = 304, and 0x7A, 0x10 gives 122 *
// 256 + 16 = 31248. The third byte, 0x05, does not change the number.
TEST_F(WPCCustomGameTest, OneTwoAndThreeByteCommandsGiveTheirNumbers) {
  Boot(kMap);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* head;
    // Whether the base dispatch also logs the number and stamps it in soundTicks.
    bool dispatched;
  };
  const Case cases[] = {
      {{0x30}, "Sound 48 playing (HIT) ExtraBall ", true},
      {{0x01, 0x30}, "Sound 304 playing (HIT) CluMode ", true},
      {{0x7A, 0x10, 0x05}, "Sound 31248 playing (HIT) OtherLoop ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    // Moves the clock for each case, so that lastSoundTick can match only if this very command set
    // it. The three-byte command sets it as well, although it leaves no entry in soundTicks.
    Clock::Advance(10);
    const std::string out = Command(c.bytes);
    EXPECT_EQ(out.rfind(c.head, 0), 0u) << out;
    // The base dispatch stamps and logs one- and two-byte commands only.
    EXPECT_EQ(out.find("Callback index triggered") != std::string::npos, c.dispatched) << out;
    EXPECT_EQ(game->lastSoundTick, Clock::Now());
  }
  EXPECT_EQ(game->soundTicks.count(48), 1u);
  EXPECT_EQ(game->soundTicks.count(304), 1u);
  EXPECT_EQ(game->soundTicks.count(31248), 0u);
}

TEST_F(WPCCustomGameTest, RandomSelectionPicksAVideoOfTheFolder) {
  Boot(kMap);
  std::set<std::string> seen;
  for (int i = 0; i < 12; i++) {
    // A full debounce interval between rounds lets every one of the twelve commands play.
    Clock::Advance(WPCCustomGame::kDebounceMs);
    const std::string out = Command({0x05});
    auto at = out.find(" Random=");
    ASSERT_NE(at, std::string::npos) << out;
    // The log puts no separator after the path, so the path is cut out between " Random=", which
    // is 8 characters long, and the word "Interjecting".
    const std::string file = out.substr(at + 8, out.find("Interjecting", at) - at - 8);
    EXPECT_TRUE(file == Asset("Three/a.mp4") || file == Asset("Three/b.mp4") ||
                file == Asset("Three/c.mp4"))
        << file;
    EXPECT_EQ(PlayerRuns(i + 1).back(), InterjectedArgs(file));
    seen.insert(file);
    // The interjected video has to end here, or the next round's would be refused.
    FinishVideos();
  }
  // Random picks leave the sequence position alone.
  EXPECT_EQ(CallNamed(*game, "RandomThree").state, 0);
  // Not always the same file.
  EXPECT_GE(seen.size(), 2u);
}

// The position is logged before it is raised and keeps counting past the end of the folder. With
// three files, state 3 gives a.mp4 again and state 4 gives b.mp4, which is the position modulo the
// number of files.
TEST_F(WPCCustomGameTest, SequentialSelectionPlaysInNameOrderThenStartsAgain) {
  Boot(kMap);
  const char* const files[] = {"a.mp4", "b.mp4", "c.mp4", "a.mp4", "b.mp4"};
  std::vector<std::vector<std::string>> expected;
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    Clock::Advance(WPCCustomGame::kDebounceMs);
    const std::string file = Asset(std::string("Three/") + files[i]);
    const std::string out = Command({0x01, 0x30});
    // The closing bracket character belongs to the play request message that follows directly;
    // including it proves that the path ends there.
    EXPECT_NE(out.find("State=" + std::to_string(i) + " Sequential=" + file + "["),
              std::string::npos)
        << out;
    EXPECT_EQ(CallNamed(*game, "CluMode").state, i + 1);
    // Each replaces the one before, a layer higher.
    expected.push_back(LoopingArgs(file, 100 + i));
  }
  EXPECT_EQ(PlayerRuns(5), expected);
}

// An interjected video and a looping one can run at the same time, each with its own player. The
// looping one becomes the current video path and takes layer 100, as the interjection does not use
// up a layer.
TEST_F(WPCCustomGameTest, InterjectedVideosEndByThemselvesAndLoopingOnesReplaceTheMain) {
  Boot(kMap);
  Command({0x30});
  Command({0x7A, 0x10});
  EXPECT_TRUE(game->interjectedPlaying);
  EXPECT_TRUE(game->videoPlaying);
  EXPECT_FALSE(game->keepRendering);
  EXPECT_EQ(game->currentVideoPath, Asset("Other/clip.mp4"));
  EXPECT_EQ(PlayerRuns(2), (std::vector<std::vector<std::string>>{
                               InterjectedArgs(Asset("One/clip.mp4")),
                               LoopingArgs(Asset("Other/clip.mp4"), 100)}));
  testing::internal::CaptureStdout();
  FinishVideos();
  const std::string out = testing::internal::GetCapturedStdout();
  // The completion callback finds the interjection already finished and does nothing more.
  EXPECT_NE(out.find("Interjected video done playing... calling callback\n"
                     "Interjected video done playing... end of routine\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Count(out, "Interjected video done playing... end of routine\n"), 1u) << out;
  EXPECT_TRUE(game->interjectedDoneCallback == nullptr);
}

// The limit is inclusive. After the hit at 8000, tick 15999 is 7999 ms later and stays silent,
// while 16000 is exactly 8000 ms later and plays.
TEST_F(WPCCustomGameTest, ACallPlaysAgainOnlyOnceEightSecondsHaveGone) {
  // lastHitTicks starts at 0: every call is debounced until the clock reaches 8000.
  Clock::Set(0);
  Boot(kMap);
  struct Step {
    uint32_t tick;
    bool plays;
  };
  const Step steps[] = {
      {0, false},     {7999, false},  {8000, true},   {8001, false},
      {15999, false}, {16000, true},  {16000, false}, {40000, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tick);
    Clock::Set(step.tick);
    // Copied before the command, since the expected value for a silent step is the old one. A
    // debounced call must not renew its hit time: if 15999 did, the call at 16000 would fail.
    const uint32_t lastHit = CallNamed(*game, "ExtraBall").lastHitTicks;
    const std::string out = Command({0x30});
    EXPECT_EQ(out.find("(HIT)") != std::string::npos, step.plays) << out;
    if (!step.plays) {
      EXPECT_EQ(out, "Sound 48 playing \nCallback index triggered = 48\n");
    }
    EXPECT_EQ(CallNamed(*game, "ExtraBall").lastHitTicks, step.plays ? step.tick : lastHit);
    // Ends the video of a playing step, so that a later silent step can be put down to the
    // debounce alone.
    FinishVideos();
  }
  EXPECT_EQ(PlayerRuns(3).size(), 3u);
}

// Elapsed time has to be an unsigned 32-bit difference. The start tick lies 256 ms before the
// wrap, so 7000 is 256 + 7000 = 7256 ms later and 7744 is 256 + 7744 = 8000 ms later. Comparing
// the ticks directly would take the later ones for earlier.
TEST_F(WPCCustomGameTest, TheDebounceSurvivesTheClockWrapping) {
  Clock::Set(0xFFFFFF00u);
  Boot(kMap);
  EXPECT_NE(Command({0x30}).find("(HIT)"), std::string::npos);
  FinishVideos();
  Clock::Set(7000);  // 7256 ms later, past the wrap
  EXPECT_EQ(Command({0x30}).find("(HIT)"), std::string::npos);
  Clock::Set(7744);  // 8000 ms later
  EXPECT_NE(Command({0x30}).find("(HIT)"), std::string::npos);
}

// The commands arrive 0, 100, 8000 and 8100 ms after the start. The second and fourth are
// debounced on the first entry, and the search does not fall through to "Shadowed" then, although
// that entry has never been hit.
TEST_F(WPCCustomGameTest, OfTwoEntriesWithOneNumberOnlyTheFirstIsEverConsulted) {
  Boot(kMap);
  for (uint32_t after : {0u, 100u, 7900u, 100u}) {
    Clock::Advance(after);
    Command({0x30});
    FinishVideos();
  }
  // Played at the start and 8000 ms later; the second entry's folder never played.
  const auto runs = PlayerRuns(2);
  EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{InterjectedArgs(Asset("One/clip.mp4")),
                                                         InterjectedArgs(Asset("One/clip.mp4"))}));
  EXPECT_EQ(CallNamed(*game, "Shadowed").lastHitTicks, 0u);
  EXPECT_EQ(CallNamed(*game, "ExtraBall").lastHitTicks, kStartTick + 8000);
}

// While one interjection plays, another is turned away without a player. Its hit time, sequence
// position and green overlay line still change as if it had run, so it is debounced for the next 8
// seconds and a sequential call moves past the file that was not shown.
TEST_F(WPCCustomGameTest, ARefusedInterjectionStillCountsAsPlayed) {
  PlayFor(30);
  Boot(kMap);
  ShowOverlay();
  Command({0x30});
  ASSERT_TRUE(game->interjectedPlaying);
  for (uint8_t number : {0x05, 0x0A}) {
    const std::string out = Command({number});
    EXPECT_NE(out.find("(HIT)"), std::string::npos) << out;
    EXPECT_EQ(out.find("Interjecting video"), std::string::npos) << out;
  }
  EXPECT_EQ(CallNamed(*game, "RandomThree").lastHitTicks, kStartTick);
  EXPECT_EQ(CallNamed(*game, "SeqInterject").lastHitTicks, kStartTick);
  EXPECT_EQ(CallNamed(*game, "SeqInterject").state, 1);
  ASSERT_EQ(game->OverlayLines().size(), 4u);
  for (size_t i = 1; i < 4; i++) EXPECT_TRUE(Near(Line(i)->foreground, {0, 255, 0, 255}, 0)) << i;
  EXPECT_EQ(PlayerRuns(1).size(), 1u);
}

// An empty folder still counts as a hit. The interjected call even starts a player with an empty
// path, whereas the looping one finds that path equal to the current one. An entry with no folder
// name searches the asset root itself.
TEST_F(WPCCustomGameTest, AnEmptyFolderGivesAnEmptyFileAndAnEmptyPieceTheAssetRoot) {
  Boot(kMap);
  ShowOverlay();
  // Looping: the empty path is the current one already, so no player starts.
  std::string out = Command({0x06});
  EXPECT_NE(out.find("Getting random file in dir /boot/assets/Empty\nmp4txt\n Random= "
                     "Interject=0 Loop=1\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(CallNamed(*game, "Nothing").lastHitTicks, kStartTick);
  out = Command({0x08});
  EXPECT_NE(out.find("State=0 Sequential=Interjecting video \n Interject=1 Loop=0\n"),
            std::string::npos)
      << out;
  // Ends the interjection with the empty path, or the next one would be refused.
  FinishVideos();
  Clock::Advance(1);
  out = Command({0x07});
  EXPECT_NE(out.find("State=0 Sequential=/boot/assets/root.mp4Interjecting video "
                     "/boot/assets/root.mp4\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(PlayerRuns(2), (std::vector<std::vector<std::string>>{
                               InterjectedArgs(""), InterjectedArgs(Asset("root.mp4"))}));
  EXPECT_EQ(OverlayTexts()[1],
            "Triggered 6     (Nothing) Interject=0 SelectionMode=0 - ");
}

// Both numbers lead to the same file. The second looping call starts no new player because the
// path is already current, yet its position advances and its line is green.
TEST_F(WPCCustomGameTest, TheVideoAlreadyPlayingKeepsRunningAndTheCallStillCounts) {
  PlayFor(30);
  Boot(kMap);
  ShowOverlay();
  Command({0x7A, 0x10});
  const std::string out = Command({0x0B});
  EXPECT_NE(out.find("State=0 Sequential=/boot/assets/Other/clip.mp4 Interject=0 Loop=1\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Got video play request"), std::string::npos) << out;
  EXPECT_EQ(CallNamed(*game, "SameOther").state, 1);
  EXPECT_TRUE(Near(Line(2)->foreground, {0, 255, 0, 255}, 0));
  EXPECT_EQ(PlayerRuns(1).size(), 1u);
  EXPECT_TRUE(game->videoPlaying);
}

TEST_F(WPCCustomGameTest, TheOverlayShowsPlayedCallsGreenAndOthersRed) {
  Boot(kMap);
  ShowOverlay();
  Command({0x30});
  Clock::Advance(100);
  Command({0x30});  // debounced: no line
  Command({0x22});
  EXPECT_EQ(OverlayTexts(),
            (std::vector<std::string>{
                "System ready",
                "Triggered 48     (ExtraBall) Interject=1 SelectionMode=0 - "
                "/boot/assets/One/clip.mp4",
                "Triggered 34     "}));
  EXPECT_EQ(OverlayYs(), (std::vector<int>{0, 24, 48}));
  EXPECT_TRUE(Near(Line(1)->foreground, {0, 255, 0, 255}, 0));
  EXPECT_TRUE(Near(Line(2)->foreground, {255, 0, 0, 255}, 0));
  EXPECT_GT(PixelsInRow(1, {0, 255, 0, 255}), 100);
  EXPECT_GT(PixelsInRow(2, {255, 0, 0, 255}), 30);
  EXPECT_EQ(PixelsInRow(3, {255, 0, 0, 255}), 0);
}

// The overlay holds 16 lines, 24 pixels apart. "System ready" and the numbers 100 to 114 fill it,
// 115 pushes out the first line and 116 pushes out 100. These numbers are not in the map, so they
// are never debounced and each adds one line.
TEST_F(WPCCustomGameTest, TheSeventeenthLinePushesSystemReadyOut) {
  Boot(kMap);
  ShowOverlay();
  // Saved now, because the overlay list no longer holds this name once the line has been rolled
  // out.
  const std::string systemReady = game->OverlayLines()[0].name;
  std::vector<std::string> texts{"System ready"};
  for (int n = 100; n < 115; n++) {
    Command({static_cast<uint8_t>(n)});
    texts.push_back("Triggered " + std::to_string(n) + "     ");
  }
  std::vector<int> ys;
  for (int i = 0; i < 16; i++) ys.push_back(24 * i);
  EXPECT_EQ(OverlayTexts(), texts);
  EXPECT_EQ(OverlayYs(), ys);
  Command({115});
  texts.erase(texts.begin());
  texts.push_back("Triggered 115     ");
  EXPECT_EQ(OverlayTexts(), texts);
  // The remaining lines move up one row each time, so the set of positions stays 0 to 360.
  EXPECT_EQ(OverlayYs(), ys);
  EXPECT_EQ(BootScene()->FindObject(systemReady), nullptr);
  EXPECT_EQ(BootScene()->Objects().size(), 16u);
  Command({116});
  EXPECT_EQ(OverlayTexts().front(), "Triggered 101     ");
  EXPECT_EQ(OverlayYs(), ys);
}

// The roll must act on the object the overlay created, not on whatever carries its name. In the
// last case the old object is gone and its handle has expired, so the new object under that name
// has to be left alone.
TEST_F(WPCCustomGameTest, TheOldestLineGoesByItsOwnHandleAndIsOnlyDroppedWhenTheSceneLostIt) {
  struct Case {
    const char* what;
    // What a remote client did to the oldest line ("System ready") before the roll.
    void (*change)(Layer& scene, const std::string& name);
    bool stillOnScene;  // the object now under that name stays
  };
  const Case cases[] = {
      {"untouched", [](Layer&, const std::string&) {}, false},
      {"renamed", [](Layer& scene, const std::string& name) {
         scene.FindObject(name)->Set<std::string>("name", "someOtherName");
       }, false},
      {"removed", [](Layer& scene, const std::string& name) { scene.RemoveObject(name); }, false},
      {"replaced under its name", [](Layer& scene, const std::string& name) {
         scene.RemoveObject(name);
         scene.AddObject(std::make_shared<GameObject>(name, 0, 0, 10, 10, 1, true));
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case a fresh boot scene, without the lines or the changed objects of the case
    // before.
    DisplayManager::GetInstance()->Reset();
    Boot(kMap);
    ShowOverlay();
    for (int n = 100; n < 115; n++) Command({static_cast<uint8_t>(n)});
    const std::string name = game->OverlayLines()[0].name;
    c.change(*BootScene(), name);
    // A remote client broke the "y" of one line: it stays where it is.
    Line(5)->Set<std::string>("y", "high");
    Command({115});
    ASSERT_EQ(game->OverlayLines().size(), 16u);
    EXPECT_EQ(OverlayTexts().front(), "Triggered 100     ");
    EXPECT_EQ(BootScene()->FindObject(name) != nullptr, c.stillOnScene);
    EXPECT_EQ(Line(0)->Get<int>("y"), 0);
    EXPECT_EQ(Line(3)->Get<int>("y"), 72);
    EXPECT_EQ(Line(4)->Get<std::string>("y"), "high");
    EXPECT_EQ(Line(15)->Get<int>("y"), 360);
  }
}

// The reset leaves six expired entries in the overlay list, which still take up places. The 25
// numbers that follow push them out, since 6 + 25 - 16 = 15 entries are dropped in all, and the
// last 16 numbers, 114 to 129, remain.
TEST_F(WPCCustomGameTest, AfterARemoteResetTheOverlayGoesOnWithTheLinesItStillHas) {
  Boot(kMap);
  ShowOverlay();
  for (int n = 100; n < 105; n++) Command({static_cast<uint8_t>(n)});
  DisplayManager::GetInstance()->Reset();
  for (const auto& line : game->OverlayLines()) EXPECT_TRUE(line.text.expired());
  for (int n = 105; n < 130; n++) Command({static_cast<uint8_t>(n)});
  EXPECT_EQ(game->OverlayLines().size(), 16u);
  EXPECT_EQ(BootScene()->Objects().size(), 16u);
  EXPECT_EQ(OverlayTexts().back(), "Triggered 129     ");
  EXPECT_EQ(OverlayYs().back(), 360);
  // Without the boot scene or its font the line is left out.
  DisplayManager::GetInstance()->RemoveLayer(DisplayManager::kBootScene);
  // The log and the dispatch do not depend on the overlay, so the output is the same as with a
  // scene.
  EXPECT_EQ(Command({0x22}), "Sound 34 playing \nCallback index triggered = 34\n");
  // Brings the boot scene back, so that the missing font is the one reason left for the line not
  // to appear.
  DisplayManager::GetInstance()->Reset();
  FontRegistry::GetInstance()->Remove("system24");
  Command({0x22});
  EXPECT_TRUE(BootScene()->Objects().empty());
}

}  // namespace
