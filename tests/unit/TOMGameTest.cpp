/*
 * Runs a TOM game on a simulated clock, feeds it sound commands and checks what comes out: log
 * lines, scene objects, timed actions, video player runs and the six-byte frames sent to the light
 * device. A test calls Boot before its first sound, then lets RunUntil bring timers and animations
 * up to a tick. Frames are seen twice: the written list keeps them with their tick and video path,
 * while Wire drains the device, so a call to it covers only the frames since the call before.
 */
#include "rules/wpc/tom/TOMGame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/ImageObject.h"
#include "rules/wpc/tom/TOMSoundTable.h"
#include "tests/unit/TOMRig.h"

using namespace TOMTest;

namespace {

// The last byte sets how long the controller counts as busy, 1100 ms for each unit: the attract
// frame with 10 holds it for 11000 ms, the game-over frame with 9 for 9900 ms.
const Frame kOffFrame = {0xFE, 0, 0, 0, 0, 0};
const Frame kAttractFrame = {0xFE, 3, 170, 0, 170, 10};
const Frame kGameOverFrame = {0xFE, 3, 170, 0, 0, 9};

// The key is bank * 256 + sound: sound 188 of bank 2 gives 2 * 256 + 188 = 700, while sounds of
// bank 0 keep their own number.
std::string Trigger(uint16_t key) { return "Callback index triggered = " + std::to_string(key); }

// Fits only the first video request of a fresh game, because the current path in the first line is
// expected to be blank.
std::vector<std::string> VideoLines(uint32_t tick, const std::string& file) {
  const std::string path = "/boot/assets/" + file;
  const std::string at = "[" + std::to_string(tick) + "] ";
  return {at + "Got video play request for " + path + " (current video path is )",
          at + "Playing video " + path + "    layer=1000"};
}

int Int(const std::shared_ptr<GameObject>& object, const char* key) {
  return object->Get<int>(key);
}

using Tom = Rig;

TEST_F(Tom, InitRegistersTheTableOpensThePortAndBuildsTheScene) {
  testing::internal::CaptureStderr();
  Boot();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The keys stand in the order in which Init must register them; 741, for example, is sound 229
  // of bank 2. They are compared by position, so a reordered table fails just as a missing row
  // does.
  const std::vector<unsigned> keys = {1,  2,  5,   741, 7,   8,   9,   11,  12,  13,
                                      15, 41, 51,  52,  53,  54,  55,  56,  57,  61,
                                      739, 70, 71, 121, 151, 700, 512, 200, 737};
  std::vector<std::string> registered;
  // Init may print other lines as well, so a line counts only if it begins with the prefix; rfind
  // with position 0 looks at the start of the line and nowhere else.
  for (const std::string& line : initLines)
    if (line.rfind("Added callback at index ", 0) == 0) registered.push_back(line);
  ASSERT_EQ(registered.size(), keys.size());
  for (size_t i = 0; i < keys.size(); i++)
    EXPECT_EQ(registered[i], "Added callback at index " + std::to_string(keys[i]));
  EXPECT_EQ(game->soundCallbacks.size(), 29u);
  EXPECT_TRUE(game->Lights().IsOpen());

  auto portal = game->Portal();
  ASSERT_TRUE(portal);
  const std::string name = portal->Get<std::string>("name");
  // The portal's name is no fixed constant, so the test checks its form and then looks it up in
  // the boot scene, which must give the very same object.
  EXPECT_EQ(name.size(), 32u);
  EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return isalnum(c) != 0; }));
  EXPECT_EQ(BootObject(name), portal);
  EXPECT_EQ(Int(portal, "x"), 250);
  EXPECT_EQ(Int(portal, "y"), 32);
  EXPECT_EQ(Int(portal, "renderOrder"), 2);
  EXPECT_FALSE(portal->Get<bool>("active"));
  EXPECT_NE(portal->Texture(), nullptr);
  struct Curtain {
    const char* name;
    int x;
  };
  // Each curtain starts 512 pixels from its closed place: the left one slides from -512 to 0, the
  // right one from 1024 to 512.
  for (const Curtain& c : {Curtain{kLeftCurtain, -512}, Curtain{kRightCurtain, 1024}}) {
    SCOPED_TRACE(c.name);
    auto curtain = BootObject(c.name);
    ASSERT_TRUE(curtain);
    EXPECT_EQ(Int(curtain, "x"), c.x);
    EXPECT_EQ(Int(curtain, "y"), 0);
    EXPECT_EQ(Int(curtain, "renderOrder"), 20);
    EXPECT_TRUE(curtain->Get<bool>("active"));
  }
  EXPECT_EQ(BootObject(kLeftCurtain), game->LeftCurtain());
  EXPECT_EQ(BootObject(kRightCurtain), game->RightCurtain());

  ASSERT_TRUE(Pending("attract_start"));
  EXPECT_EQ(Due("attract_start"), kStartTick + 30000);
  EXPECT_EQ(game->actions.size(), 1u);
  EXPECT_EQ(game->Lights().BusyUntil(), 0u);
  EXPECT_TRUE(Wire().empty());
}

// The attract cycle repeats every 45 s; its one frame comes 5 s into each cycle, and the
// command 1 at its end falls inside that frame's busy time.
TEST_F(Tom, AttractCycle) {
  // Counted from boot, the first cycle shows the portal at 30 s, has it at full alpha by 32 s,
  // sends its frame at 35 s, has faded out by 47 s and completes the turn at 48 s. The turn takes
  // 18 s, so 9 s into it the angle is 359 / 2 = 179.5, read as 179.
  Boot();
  const uint32_t t0 = kStartTick;
  RunUntil(t0 + 29999);
  EXPECT_FALSE(game->Portal()->Get<bool>("active"));
  RunUntil(t0 + 30000);
  auto portal = game->Portal();
  EXPECT_TRUE(portal->Get<bool>("active"));
  EXPECT_TRUE(Pending("attract_lights"));
  EXPECT_TRUE(Pending("attract_end"));
  RunUntil(t0 + 32000);
  EXPECT_EQ(Int(portal, "a"), 255);
  RunUntil(t0 + 39000);
  EXPECT_EQ(Int(portal, "angle"), 179);
  RunUntil(t0 + 47000);
  EXPECT_EQ(Int(portal, "a"), 0);
  // The faded portal stays active; its alpha of 0 is what hides it.
  EXPECT_TRUE(portal->Get<bool>("active"));
  RunUntil(t0 + 48000);
  EXPECT_EQ(Int(portal, "angle"), 359);
  EXPECT_EQ(Due("attract_start"), t0 + 75000);
  // Long enough for three cycles. The frame at 35 s keeps the controller busy until 46 s, and a
  // command 1 that got through at a cycle's end would show up below as an extra entry.
  RunUntil(t0 + 130000);
  const std::vector<FrameAt> expected = {{t0 + 35000, kAttractFrame, ""},
                                         {t0 + 80000, kAttractFrame, ""},
                                         {t0 + 125000, kAttractFrame, ""}};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(Wire(), (std::vector<Frame>{kAttractFrame, kAttractFrame, kAttractFrame}));
  EXPECT_FALSE(Pending("expansion_test"));
}

TEST_F(Tom, GameOverClosesTheCurtainsAndRearmsTheAttract) {
  Boot();
  RunUntil(kStartTick + 1000);
  const uint32_t g = Clock::Now();
  // The lights go off first and the game-over frame follows. The sound also moves the pending
  // attract start, from 30 s after boot to 25 s after the sound.
  EXPECT_EQ(SoundLog(7, 0), (std::vector<std::string>{Trigger(7), "*** Game over"}));
  EXPECT_EQ(Wire(), (std::vector<Frame>{kOffFrame, kGameOverFrame}));
  EXPECT_EQ(game->Lights().BusyUntil(), g + 9900);
  EXPECT_EQ(Due("attract_start"), g + 25000);
  EXPECT_EQ(Due("outro_end"), g + 9);
  auto left = game->LeftCurtain();
  auto right = game->RightCurtain();
  EXPECT_EQ(Int(left, "a"), 255);
  EXPECT_EQ(Int(right, "a"), 255);

  // "outro_end": its command 1 falls in the game over's busy time; the fade starts.
  RunUntil(g + 9);
  EXPECT_FALSE(Pending("outro_end"));
  EXPECT_TRUE(Wire().empty());
  RunUntil(g + 1509);
  // The fade began at g + 9, so this is 1500 ms into it. A quadratic ease-out over 3000 ms leaves
  // 255 * 0.5 * 0.5 = 63.75 here, cut to 63.
  EXPECT_EQ(Int(left, "a"), 63);
  EXPECT_EQ(Int(right, "a"), 63);
  RunUntil(g + 3000);
  // The slide runs for 5000 ms from the sound itself, not from the fade. At 3000 ms the same curve
  // has covered 1 - 0.4 * 0.4 = 0.84 of the 512 pixels, 430.08: the left curtain is at -81.92, cut
  // to -81, the right one at 593.92, cut to 593.
  EXPECT_EQ(Int(left, "x"), -81);
  EXPECT_EQ(Int(right, "x"), 593);
  EXPECT_EQ(Int(left, "a"), 0);
  EXPECT_EQ(Int(right, "a"), 0);
  RunUntil(g + 5000);
  // The slide goes on after the curtains have faded to nothing, and they remain active and
  // transparent in their closed places.
  EXPECT_EQ(Int(left, "x"), 0);
  EXPECT_EQ(Int(right, "x"), 512);
  EXPECT_TRUE(left->Get<bool>("active"));
  EXPECT_TRUE(right->Get<bool>("active"));

  // The busy time ends exactly 9900 ms after the sound.
  RunUntil(g + 9899);
  Sound(53, 0);
  EXPECT_TRUE(Wire().empty());
  RunUntil(g + 9900);
  // Sound 53 asks for command 1, which is dropped while the controller is busy. The end of the
  // busy time is exclusive: at 9899 ms nothing goes out, at 9900 ms the frame does.
  Sound(53, 0);
  EXPECT_EQ(Wire(), (std::vector<Frame>{{0xFE, 1, 255, 0, 255, 1}}));

  RunUntil(g + 24999);
  EXPECT_FALSE(game->Portal()->Get<bool>("active"));
  RunUntil(g + 25000);
  EXPECT_TRUE(game->Portal()->Get<bool>("active"));
  RunUntil(g + 31000);
  EXPECT_EQ(written.back(), (FrameAt{g + 30000, kAttractFrame, ""}));
  EXPECT_EQ(Wire(), (std::vector<Frame>{kAttractFrame}));
}

TEST_F(Tom, SecondGameOverRestartsTheCurtains) {
  Boot();
  RunUntil(kStartTick + 1000);
  Sound(7, 0);
  RunUntil(kStartTick + 3000);
  const uint32_t g2 = Clock::Now();
  // This comes 2 s into the first slide, when both curtains have already moved. It must put them
  // back to their start and replace the running animations, or the readings below would differ
  // from those after a single game over.
  Sound(7, 0);
  auto left = game->LeftCurtain();
  auto right = game->RightCurtain();
  EXPECT_EQ(Int(left, "a"), 255);
  RunUntil(g2 + 1509);
  EXPECT_EQ(Int(left, "a"), 63);
  RunUntil(g2 + 3000);
  EXPECT_EQ(Int(left, "x"), -81);
  EXPECT_EQ(Int(right, "x"), 593);
  RunUntil(g2 + 5000);
  EXPECT_EQ(Int(left, "x"), 0);
  EXPECT_EQ(Int(right, "x"), 512);
  // Both game overs sent their two frames: lights off and command 3 always go out.
  EXPECT_EQ(Wire(), (std::vector<Frame>{kOffFrame, kGameOverFrame, kOffFrame, kGameOverFrame}));
}

// A game start one second into an attract cycle: the cycle stops, except its pending lights;
// the portal's fade-in goes on, so it ends up visible; the video stops, the lights go off.
TEST_F(Tom, GameStartStopsTheAttract) {
  Boot();
  const uint32_t t0 = kStartTick;
  RunUntil(t0 + 30500);
  PlayFor(30);
  // The jackpot frame holds the controller for 5 * 1100 = 5500 ms, until t0 + 36000. The attract
  // frame at t0 + 35000 goes out all the same, because command 3 does not wait for the busy time.
  Sound(57, 0);
  playersStarted = 1;
  ASSERT_TRUE(game->videoPlaying);
  // The player records how it was started before the game start kills it.
  ASSERT_EQ(PlayerRuns().size(), 1u);
  // Throws the jackpot frame away, so that the next reading holds only what the game start sends.
  Wire();
  RunUntil(t0 + 31000);
  EXPECT_EQ(SoundLog(188, 2), (std::vector<std::string>{Trigger(700), "*** Game Starting"}));
  EXPECT_FALSE(game->videoPlaying);
  EXPECT_EQ(Wire(), (std::vector<Frame>{kOffFrame}));
  EXPECT_FALSE(Pending("attract_start"));
  EXPECT_FALSE(Pending("attract_end"));
  EXPECT_TRUE(Pending("attract_lights"));
  auto portal = game->Portal();
  // A second into the cycle the portal still reads 0, so the fade-in checked next shows entirely
  // after the game has started.
  EXPECT_EQ(Int(portal, "a"), 0);
  RunUntil(t0 + 32000);
  EXPECT_EQ(Int(portal, "a"), 255);
  RunUntil(t0 + 35000);
  // Stopping a video does not clear its path: 4 s after the stop the frame hook still sees
  // jackpot.mp4.
  EXPECT_EQ(written.back(), (FrameAt{t0 + 35000, kAttractFrame, "/boot/assets/jackpot.mp4"}));
  // A surviving cycle would have started again at 75, 120 and 165 s. The single attract frame and
  // the empty action list show that it did not.
  RunUntil(t0 + 200000);
  EXPECT_EQ(Wire(), (std::vector<Frame>{kAttractFrame}));
  EXPECT_TRUE(game->actions.empty());
  EXPECT_EQ(Int(portal, "a"), 255);
  EXPECT_EQ(Int(portal, "angle"), 359);
  EXPECT_TRUE(portal->Get<bool>("active"));
  EXPECT_EQ(PlayerRuns(), (std::vector<std::vector<std::string>>{MainVideo("jackpot.mp4")}));
}

// Every row of the handler table on a fresh machine: its lines, its frames, its video and
// whether the frame went out before or after the video was requested.
TEST_F(Tom, EveryHandlerRow) {
  // A null log stands for a handler that prints no line of its own, a null video for one that
  // plays none. The expected lines come in a fixed order: trigger, handler text, video request.
  struct Case {
    uint8_t sound, bank;
    const char* log;
    std::vector<Frame> frames;
    const char* video;
    bool videoBeforeLight;
  };
  const Case cases[] = {
      {1, 0, "*** Normal Gameplay", {}, nullptr, false},
      {2, 0, "*** Prelaunch", {kOffFrame}, nullptr, false},
      {5, 0, "*** Trunk Escape", {}, nullptr, false},
      {229, 2, "*** Metamorphosis", {{0xFE, 3, 170, 170, 0, 30}}, "metamorphosis.mp4", false},
      {7, 0, "*** Game over", {kOffFrame, kGameOverFrame}, nullptr, false},
      {8, 0, "*** Tiger Saw", {}, nullptr, false},
      {9, 0, "*** Safe Escape", {}, nullptr, false},
      {11, 0, "*** Theatre Hurry Up", {}, nullptr, false},
      {12, 0, "*** Grand Finale", {}, nullptr, false},
      {13, 0, "*** Ball Ended", {kOffFrame}, nullptr, false},
      {15, 0, "*** Multiball", {}, nullptr, false},
      {41, 0, "*** Mode Started", {}, nullptr, false},
      {51, 0, "*** Theatre Hurry Up Scored", {}, nullptr, false},
      {52, 0, "*** Basement selected", {{0xFE, 4, 0, 170, 170, 2}}, nullptr, false},
      {53, 0, "*** Basement starting...", {{0xFE, 1, 255, 0, 255, 1}}, nullptr, false},
      {54, 0, "*** Mode Completed", {}, nullptr, false},
      {55, 0, "*** Mode Completed", {}, nullptr, false},
      {56, 0, "*** Magic spelled", {{0xFE, 3, 255, 0, 255, 10}}, "shoot_lock.mp4", true},
      {57, 0, "*** JACKPOT SCORED", {{0xFE, 3, 255, 0, 0, 5}}, "jackpot.mp4", false},
      {61, 0, "*** Sprit Ring", {}, nullptr, false},
      {227, 2, "*** Levitating Woman", {{0xFE, 3, 0, 170, 170, 30}}, "levitating_woman_comp.mp4",
       false},
      {70, 0, "*** Safe escape hit", {}, nullptr, false},
      {71, 0, "*** Spirit Cards Hit", {}, nullptr, false},
      {121, 0, nullptr, {{0xFE, 1, 255, 69, 0, 1}}, nullptr, false},
      {151, 0, nullptr, {{0xFE, 3, 170, 170, 0, 10}}, "bonus_x.mp4", false},
      {188, 2, "*** Game Starting", {kOffFrame}, nullptr, false},
      {0, 2, "*** Game Starting", {kOffFrame}, nullptr, false},
      {200, 0, "SHOOT THE TRUNK!", {{0xFE, 3, 255, 0, 255, 10}}, "shoot_trunk.mp4", false},
      {225, 2, "Spirit cards started!", {{0xFE, 3, 170, 170, 0, 13}}, "spirit_cards_final.mp4",
       false},
  };
  // A row added to the handler table fails here until it gets a case of its own.
  ASSERT_EQ(std::size(cases), kTOMSoundCount);
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + ": (" + std::to_string(c.sound) + ", " +
                 std::to_string(c.bank) + ")");
    if (i > 0) Fresh();
    Boot();
    const uint32_t now = Clock::Now();
    std::vector<std::string> expected = {Trigger(static_cast<uint16_t>(c.bank * 256 + c.sound))};
    if (c.log) expected.push_back(c.log);
    if (c.video)
      for (const std::string& line : VideoLines(now, c.video)) expected.push_back(line);
    EXPECT_EQ(SoundLog(c.sound, c.bank), expected);
    const std::string video = c.video ? std::string("/boot/assets/") + c.video : "";
    std::vector<FrameAt> frames;
    // The hook stores the video path at the moment of the write. For sound 56 the video is
    // requested first, so its frame carries shoot_lock.mp4; for sound 57 the frame goes first and
    // its path is still blank.
    for (const Frame& f : c.frames) frames.push_back({now, f, c.videoBeforeLight ? video : ""});
    EXPECT_EQ(written, frames);
    EXPECT_EQ(Wire(), c.frames);
    playersStarted = c.video ? 1 : 0;
    std::vector<std::vector<std::string>> runs;
    if (c.video) runs.push_back(MainVideo(c.video));
    EXPECT_EQ(PlayerRuns(), runs);
  }
}

// The orange flash keeps away from multiball and from a busy controller.
TEST_F(Tom, MultiballAndTheOrangeFlash) {
  const Frame orange = {0xFE, 1, 255, 69, 0, 1};
  Boot();
  Sound(15, 0);
  EXPECT_TRUE(game->MultiballActive());
  Sound(121, 0);
  EXPECT_TRUE(Wire().empty());
  // A flash dropped for multiball must not reserve busy time either, or it would block the next
  // flash.
  EXPECT_EQ(game->Lights().BusyUntil(), 0u);
  EXPECT_EQ(SoundLog(1, 0), (std::vector<std::string>{Trigger(1), "*** Normal Gameplay"}));
  EXPECT_FALSE(game->MultiballActive());
  Sound(121, 0);
  EXPECT_EQ(Wire(), (std::vector<Frame>{orange}));

  // Ball end clears multiball too, stops the video and turns the lights off.
  RunUntil(kStartTick + 2000);
  Sound(15, 0);
  PlayFor(30);
  // Multiball holds back the flash but not this bonus frame, which goes out at once and starts
  // 11000 ms of busy time.
  Sound(151, 0);
  ASSERT_TRUE(game->videoPlaying);
  Sound(13, 0);
  EXPECT_FALSE(game->MultiballActive());
  EXPECT_FALSE(game->videoPlaying);
  // The off frame does not end the busy time: the bonus's 11000 ms still count after it, as the
  // next two flashes show.
  EXPECT_EQ(Wire(), (std::vector<Frame>{{0xFE, 3, 170, 170, 0, 10}, kOffFrame}));

  // Inside the bonus's busy time of ten times 1100 ms the flash is dropped.
  RunUntil(kStartTick + 2000 + 10999);
  Sound(121, 0);
  EXPECT_TRUE(Wire().empty());
  RunUntil(kStartTick + 2000 + 11000);
  Sound(121, 0);
  EXPECT_EQ(Wire(), (std::vector<Frame>{orange}));
}

// A second jackpot asks for the path the player was last given: no video, but its frame.
TEST_F(Tom, SecondJackpotPlaysNoVideoButLights) {
  Boot();
  Sound(57, 0);
  playersStarted = 1;
  ASSERT_EQ(PlayerRuns().size(), 1u);
  // Ball end stops the video but leaves its path as the last one given, so the same path is
  // refused 100 ms later although nothing is playing. The second frame goes out inside the first
  // one's 5500 ms because it is command 3.
  Sound(13, 0);
  RunUntil(kStartTick + 100);
  EXPECT_EQ(SoundLog(57, 0), (std::vector<std::string>{Trigger(57), "*** JACKPOT SCORED"}));
  const Frame jackpot = {0xFE, 3, 255, 0, 0, 5};
  EXPECT_EQ(Wire(), (std::vector<Frame>{jackpot, kOffFrame, jackpot}));
  EXPECT_EQ(PlayerRuns(), (std::vector<std::vector<std::string>>{MainVideo("jackpot.mp4")}));
}

TEST_F(Tom, WithoutTheDeviceNoFrameButTheSameBusyTimes) {
  // There are two ways to have no device: a plain file, which exists but is no terminal, and a
  // path that does not exist. Both must give the same message and the same timing.
  boot.Write("not-a-tty", "");
  for (const std::string& path : {boot.File("not-a-tty"), std::string("/dev/ttyUSB-missing")}) {
    SCOPED_TRACE(path);
    Fresh();
    // Init opens the port, so the path has to be set before Boot.
    game->SetLightPort(path);
    testing::internal::CaptureStderr();
    Boot();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Serial device could not be opened\n");
    EXPECT_FALSE(game->Lights().IsOpen());
    RunUntil(kStartTick + 1000);
    const uint32_t g = Clock::Now();
    Sound(7, 0);
    EXPECT_EQ(game->Lights().BusyUntil(), g + 9900);
    RunUntil(g + 9899);
    Sound(53, 0);
    // A dropped command 1 leaves the end at g + 9900. The one accepted a millisecond later moves
    // it to 9900 + 1100 = 11000, just as if a device were listening.
    EXPECT_EQ(game->Lights().BusyUntil(), g + 9900);
    RunUntil(g + 9900);
    Sound(53, 0);
    EXPECT_EQ(game->Lights().BusyUntil(), g + 11000);
    RunUntil(g + 30000);
    EXPECT_EQ(game->Lights().BusyUntil(), g + 30000 + 11000);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(Wire().empty());
    struct stat st;
    // The plain file must still be empty, so not a byte may reach it before it is turned down.
    ASSERT_EQ(stat(boot.File("not-a-tty").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
  }
}

// After a remote reset the images are gone: the rule set skips them, leaves objects that took
// their names alone, and still drives the lights.
TEST_F(Tom, SceneResetLeavesTheRuleSetRunning) {
  Boot();
  DisplayManager::GetInstance()->Reset();
  EXPECT_FALSE(game->Portal());
  EXPECT_FALSE(game->LeftCurtain());
  auto stranger = std::make_shared<ImageObject>(kLeftCurtain, 77, 5, 1, true,
                                                "/boot/assets/portal.png");
  // This image bears the left curtain's name. A game that looked its curtains up by name would
  // slide and fade it, changing the x and alpha checked below.
  BaseGame::AddToBootScene(stranger);
  RunUntil(kStartTick + 1000);
  const uint32_t g = Clock::Now();
  // The game start in the middle cancels the attract that the first game over armed, and the
  // second game over arms it again, so one attract frame follows at g + 30000. With two frames
  // from each game over and one from the start that makes six.
  Sound(7, 0);
  Sound(0, 2);
  Sound(7, 0);
  RunUntil(g + 31000);
  EXPECT_EQ(Int(stranger, "x"), 77);
  EXPECT_EQ(Int(stranger, "a"), 255);
  EXPECT_EQ(Wire(), (std::vector<Frame>{kOffFrame, kGameOverFrame, kOffFrame, kOffFrame,
                                        kGameOverFrame, kAttractFrame}));
}

// Nothing starts the expansion test; run by hand it walks the five commands, 3.5 s apart.
TEST_F(Tom, ExpansionTestCyclesTheFiveCommands) {
  Boot();
  EXPECT_FALSE(Pending("expansion_test"));
  const std::vector<Frame> cycle = {kOffFrame,
                                    {0xFE, 1, 255, 0, 0, 2},
                                    {0xFE, 2, 255, 0, 0, 2},
                                    {0xFE, 3, 0, 255, 255, 2},
                                    {0xFE, 4, 0, 255, 0, 2}};
  testing::internal::CaptureStdout();
  game->ExpansionTest();
  // The first step runs inside the direct call, the other four by timer. A frame holds the
  // controller for at most 2 * 1100 = 2200 ms, less than the 3500 ms between steps, so no command
  // 1 is dropped.
  RunUntil(kStartTick + 4 * 3500);
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Sending expansion byte..."), 5);
  EXPECT_EQ(Due("expansion_test"), kStartTick + 5 * 3500);
  ASSERT_EQ(written.size(), 5u);
  // The step counter is process-wide, so the walk starts wherever an earlier run left it.
  const size_t first = std::find(cycle.begin(), cycle.end(), written[0].frame) - cycle.begin();
  ASSERT_LT(first, cycle.size());
  // Compares round the cycle from that point: if the first frame is entry 3, entries 4, 0, 1 and 2
  // must follow.
  for (size_t i = 0; i < written.size(); i++) {
    EXPECT_EQ(written[i].frame, cycle[(first + i) % cycle.size()]) << i;
    EXPECT_EQ(written[i].tick, kStartTick + i * 3500) << i;
  }
  EXPECT_EQ(Wire().size(), 5u);
}

}  // namespace
