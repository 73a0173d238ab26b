/*
 * Plays generated tones through SoundManager and judges the result from the mixed audio that SDL's
 * disk driver writes to a file. Clip makes the input with ffmpeg, the manager loads and plays it,
 * and MixedOutput reads back a range of frames for Peak and AudibleFrequency to measure. The mixer
 * fills the file on its own thread, so tests note a frame count, act, and then wait for a
 * condition or for more frames before they read.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "display/SoundManager.h"
#include "tests/unit/TestSupport.h"

using TestSupport::TempDir;

namespace {

// Has to equal the rate the mixer opens with, which SetUp asserts, since AudibleFrequency turns
// sample counts into hertz with it.
constexpr int kRate = 22050;
constexpr size_t kFrameBytes = 4;  // 16-bit stereo

// Bounded wait for the mixer's thread.
bool WaitUntil(const std::function<bool()>& done, uint32_t limitMs = 5000) {
  // The condition is tested before the limit, so one that already holds returns without a delay.
  for (uint32_t waited = 0; !done(); waited += 5) {
    if (waited >= limitMs) return false;
    SDL_Delay(5);
  }
  return true;
}

// What SDL's disk driver wrote: the mixed output, 16-bit stereo frames.
class MixedOutput {
 public:
  explicit MixedOutput(std::string path) : path(std::move(path)) {}

  size_t Frames() const {
    // The file is opened at its end, so tellg gives its size. The division drops a frame that is
    // still incomplete, 10 bytes counting as 2 frames; no file yet counts as 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) / kFrameBytes : 0;
  }

  // Left-channel samples of frames [from, to).
  std::vector<int16_t> Left(size_t from, size_t to) const {
    // Needs from <= to, as the unsigned difference would wrap. A frame is two samples, so from =
    // 100 starts at byte 400; frames past the end of the file stay 0.
    std::vector<int16_t> frames((to - from) * 2);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from * kFrameBytes));
    in.read(reinterpret_cast<char*>(frames.data()),
            static_cast<std::streamsize>(frames.size() * sizeof(int16_t)));
    std::vector<int16_t> left;
    for (size_t i = 0; i < frames.size(); i += 2) left.push_back(frames[i]);
    return left;
  }

  // Waits until the output holds `frames` more frames than it does now.
  bool WaitForMore(size_t frames) const {
    size_t target = Frames() + frames;
    return WaitUntil([&] { return Frames() >= target; });
  }

 private:
  std::string path;
};

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// Frequency of the audible part, from its rising zero crossings.
double AudibleFrequency(const std::vector<int16_t>& samples) {
  // Samples beyond 200 either way mark the first and last audible points, which cuts off the
  // silence around the tone.
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 200) {
      first = std::min(first, i);
      last = i;
    }
  }
  // Silence, or a single loud sample, has no span to measure.
  if (first >= last) return 0;
  int rising = 0;
  for (size_t i = first + 1; i <= last; ++i) rising += samples[i - 1] < 0 && samples[i] >= 0;
  // Crossings per sample times samples per second: 220 crossings over 11025 samples give 440 Hz.
  return rising * static_cast<double>(kRate) / static_cast<double>(last - first);
}

// The mixer opens once a process, onto one output file, and its banks keep what they load, so
// each test loads under names of its own and leaves the mixer quiet for the next.
class SoundManagerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { outputDir = new TempDir(); }
  static void TearDownTestSuite() {
    delete outputDir;
    outputDir = nullptr;
  }

  void SetUp() override {
    // SDL picks these up when the audio device is opened, so they must be set before the first
    // GetInstance in the process.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", outputDir->File("mixed.raw").c_str(), 1);
    sound = SoundManager::GetInstance();
    ASSERT_TRUE(sound->IsOpen());
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_TRUE(Mix_QuerySpec(&rate, &format, &channels));
    ASSERT_EQ(rate, kRate);
    ASSERT_EQ(format, AUDIO_S16LSB);
    ASSERT_EQ(channels, 2);
  }

  void TearDown() override {
    if (!sound || !sound->IsOpen()) return;
    Mix_HaltChannel(-1);
    sound->StopMusic();
    EXPECT_TRUE(WaitUntil(Quiet));
    // Passing -1 reads the music volume without changing it. Later tests expect to start at full
    // volume, so it has to be back before this one ends.
    EXPECT_TRUE(WaitUntil([] { return Mix_VolumeMusic(-1) == SoundManager::kFullVolume; }));
    // What was mixed before the halt is written out before the next test starts to listen.
    EXPECT_TRUE(output.WaitForMore(2048));
  }

  // The bank name for this test: the test's own name and the given one.
  static std::string Key(const std::string& name) {
    // Gives for example "MusicIsTurnedDownUnderAVoice.theme", so several tests can load a "theme"
    // without a clash.
    return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "." + name;
  }

  // A clip made by ffmpeg's lavfi source, e.g. "sine=frequency=440:duration=0.5".
  std::string Clip(const std::string& name, const std::string& source) {
    std::string file = dir.File(name + ".wav");
    std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i '" + source +
                          "' -ar 22050 -ac 2 '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
  }

  static bool Quiet() { return Mix_Playing(-1) == 0 && Mix_PlayingMusic() == 0; }

  static TempDir* outputDir;
  TempDir dir;
  // Needs outputDir, which SetUpTestSuite creates before a fixture object is built.
  MixedOutput output{outputDir->File("mixed.raw")};
  SoundManager* sound = nullptr;
};

TempDir* SoundManagerTest::outputDir = nullptr;

TEST_F(SoundManagerTest, EffectsVoicesAndMusicPlayIntoTheOutput) {
  // The three kinds share one name but not one frequency, so a tone from the wrong bank would be
  // caught.
  const struct {
    const char* kind;
    int frequency;
    std::function<void(SoundManager&, const std::string&)> load, play;
  } cases[] = {
      {"sfx", 440, [](SoundManager& s, const std::string& f) { s.LoadSfx(Key("tone"), f); },
       [](SoundManager& s, const std::string&) { s.PlaySfx(Key("tone"), 0.5f); }},
      {"voice", 660, [](SoundManager& s, const std::string& f) { s.LoadVoice(Key("tone"), f); },
       [](SoundManager& s, const std::string&) { s.PlayVoice(Key("tone")); }},
      {"music", 330, [](SoundManager& s, const std::string& f) { s.LoadMusic(Key("tone"), f); },
       [](SoundManager& s, const std::string&) { s.PlayMusic(Key("tone"), false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    c.load(*sound, Clip(c.kind, "sine=frequency=" + std::to_string(c.frequency) +
                                    ":duration=0.5"));
    // Taken before play, so the range read later covers the whole tone; the extra 4096 frames
    // after it ends let the last mixed part reach the file.
    size_t start = output.Frames();
    c.play(*sound, c.kind);
    ASSERT_TRUE(WaitUntil(Quiet));
    ASSERT_TRUE(output.WaitForMore(4096));
    auto mixed = output.Left(start, output.Frames());
    EXPECT_GT(Peak(mixed), 2000);
    EXPECT_NEAR(AudibleFrequency(mixed), c.frequency, c.frequency * 0.03);
  }
}

TEST_F(SoundManagerTest, UnknownNamesPlayNothing) {
  size_t start = output.Frames();
  sound->PlaySfx("none", 0);
  sound->PlayVoice("none");
  sound->PlayMusic("none", true);
  EXPECT_TRUE(Quiet());
  ASSERT_TRUE(output.WaitForMore(4096));
  // Output goes on while nothing plays, so silence shows as a range of zeros.
  EXPECT_EQ(Peak(output.Left(start, output.Frames())), 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), SoundManager::kFullVolume);
}

TEST_F(SoundManagerTest, MusicIsTurnedDownUnderAVoice) {
  sound->LoadMusic(Key("theme"), Clip("theme", "sine=frequency=220:duration=1"));
  // Silent for 0.6 seconds, about 13230 frames, so a good stretch remains after 3000 are trimmed
  // from both ends.
  sound->LoadVoice(Key("hush"), Clip("hush", "anullsrc=r=22050:cl=stereo:d=0.6"));
  sound->PlayMusic(Key("theme"), true);
  // Enough music for the range measured below, which starts 6000 frames before the voice.
  ASSERT_TRUE(output.WaitForMore(8192));
  size_t before = output.Frames();
  sound->PlayVoice(Key("hush"));
  EXPECT_EQ(Mix_VolumeMusic(-1), SoundManager::kDuckedVolume);
  ASSERT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
  size_t after = output.Frames();
  ASSERT_TRUE(WaitUntil([] { return Mix_VolumeMusic(-1) == SoundManager::kFullVolume; }));
  ASSERT_TRUE(output.WaitForMore(8192));

  // The voice is silence, so what plays under it is the music at its lowered volume.
  int full = Peak(output.Left(before - 6000, before - 1000));
  // The margins of 3000 frames keep the volume changes out of the ranges, as frame counts and
  // mixer events do not line up exactly.
  int under = Peak(output.Left(before + 3000, after - 3000));
  int again = Peak(output.Left(after + 3000, output.Frames()));
  EXPECT_GT(full, 2000);
  // With full at 4000, under must lie within 1600 to 2400 and again within 3600 to 4400.
  EXPECT_NEAR(under, full / 2, full / 10);
  EXPECT_NEAR(again, full, full / 10);
  sound->StopMusic();
}

TEST_F(SoundManagerTest, VolumeComesBackWhenTheLastVoiceEnds) {
  sound->LoadMusic(Key("theme"), Clip("theme", "sine=frequency=220:duration=1"));
  sound->LoadVoice(Key("short"), Clip("short", "sine=frequency=880:duration=0.2"));
  sound->LoadVoice(Key("long"), Clip("long", "sine=frequency=990:duration=0.8"));
  sound->PlayMusic(Key("theme"), true);
  EXPECT_EQ(Mix_VolumeMusic(-1), SoundManager::kFullVolume);
  sound->PlayVoice(Key("short"));
  sound->PlayVoice(Key("long"));
  EXPECT_EQ(Mix_VolumeMusic(-1), SoundManager::kDuckedVolume);
  // "short" lasts 0.2 seconds and "long" 0.8, so a count of 1 means that "long" is the one left.
  ASSERT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 1; }));
  // The first voice has ended; the music stays down for as long as the second plays.
  while (Mix_Playing(-1) == 1) {
    ASSERT_EQ(Mix_VolumeMusic(-1), SoundManager::kDuckedVolume);
    SDL_Delay(5);
  }
  EXPECT_TRUE(WaitUntil([] { return Mix_VolumeMusic(-1) == SoundManager::kFullVolume; }));
  sound->StopMusic();
}

TEST_F(SoundManagerTest, ManyShortVoicesLeaveTheMusicAtFullVolume) {
  sound->LoadMusic(Key("theme"), Clip("theme", "sine=frequency=220:duration=1"));
  // About 110 frames at 22050 Hz, so a voice can end almost as soon as it starts, bringing the end
  // of one close to the start of the next.
  sound->LoadVoice(Key("tick"), Clip("tick", "sine=frequency=1000:duration=0.005"));
  sound->PlayMusic(Key("theme"), true);
  // More voices than channels at once, then one after another as each ends.
  for (int i = 0; i < 40; ++i) sound->PlayVoice(Key("tick"));
  ASSERT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
  for (int i = 0; i < 40; ++i) {
    sound->PlayVoice(Key("tick"));
    ASSERT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
  }
  EXPECT_TRUE(WaitUntil([] { return Mix_VolumeMusic(-1) == SoundManager::kFullVolume; }));
  size_t start = output.Frames();
  ASSERT_TRUE(output.WaitForMore(8192));
  EXPECT_EQ(Mix_VolumeMusic(-1), SoundManager::kFullVolume);
  EXPECT_GT(Peak(output.Left(start, output.Frames())), 3000);
  sound->StopMusic();
}

TEST_F(SoundManagerTest, VoiceWithoutMusicLeavesTheVolumeAlone) {
  sound->LoadVoice(Key("hello"), Clip("hello", "sine=frequency=500:duration=0.2"));
  sound->LoadSfx(Key("ping"), Clip("ping", "sine=frequency=700:duration=0.1"));
  // A value set by hand, so that a voice changing the volume with no music playing would show.
  Mix_VolumeMusic(100);
  sound->PlayVoice(Key("hello"));
  EXPECT_EQ(Mix_VolumeMusic(-1), 100);
  // Any channel that ends while no voice is recorded sets full volume.
  sound->PlaySfx(Key("ping"), 0);
  ASSERT_TRUE(WaitUntil(Quiet));
  EXPECT_TRUE(WaitUntil([] { return Mix_VolumeMusic(-1) == SoundManager::kFullVolume; }));
}

TEST_F(SoundManagerTest, PauseTogglesAndStopHaltsPausedMusic) {
  sound->LoadMusic(Key("theme"), Clip("theme", "sine=frequency=220:duration=1"));
  sound->PlayMusic(Key("theme"), true);
  ASSERT_TRUE(output.WaitForMore(4096));
  sound->PauseMusic();
  EXPECT_EQ(Mix_PausedMusic(), 1);
  ASSERT_TRUE(output.WaitForMore(4096));
  // Counted a stretch after the pause, when music mixed earlier is already in the file; from here
  // on the output must be zeros.
  size_t paused = output.Frames();
  ASSERT_TRUE(output.WaitForMore(4096));
  EXPECT_EQ(Peak(output.Left(paused, output.Frames())), 0);

  sound->PauseMusic();
  EXPECT_EQ(Mix_PausedMusic(), 0);
  size_t resumed = output.Frames();
  ASSERT_TRUE(output.WaitForMore(8192));
  EXPECT_GT(Peak(output.Left(resumed, output.Frames())), 2000);

  sound->PauseMusic();
  // Stopping has to work on paused music too, and a later PauseMusic must not bring it back.
  sound->StopMusic();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  sound->PauseMusic();
  EXPECT_EQ(Mix_PlayingMusic(), 0) << "nothing to resume after a stop";
}

TEST_F(SoundManagerTest, LoadsRefuseTakenNamesAndBadFiles) {
  std::string tone = Clip("tone", "sine=frequency=440:duration=0.1");
  std::string missing = dir.File("missing.wav");
  // This file exists but cannot be decoded, while missing.wav does not exist; both must give the
  // same message.
  dir.Write("junk.wav", "not a sound at all");
  std::string junk = dir.File("junk.wav");
  using Load = void (SoundManager::*)(const std::string&, const std::string&);
  const struct {
    Load load;
    const char* line;
    const char* taken;
    const char* failed;
  } banks[] = {
      {&SoundManager::LoadSfx, "Loading SFX", "A sound with this key already exists",
       "Could not load SFX file"},
      {&SoundManager::LoadVoice, "Loading voice", "A voice track with this key already exists",
       "Could not load voice file"},
      {&SoundManager::LoadMusic, "Loading music", "A music track with this key already exists",
       "Could not load music file"},
  };
  SoundManager* banksOwner = sound;
  // The load functions throw plain C strings, which a handler for std::exception would not catch.
  // An empty result means that the load went through.
  auto thrown = [banksOwner](Load load, const std::string& name, const std::string& file) {
    try {
      (banksOwner->*load)(name, file);
    } catch (const char* message) {
      return std::string(message);
    }
    return std::string();
  };
  for (const auto& b : banks) {
    SCOPED_TRACE(b.line);
    // The same name in another bank is free.
    testing::internal::CaptureStdout();
    EXPECT_EQ(thrown(b.load, Key("same"), tone), "");
    EXPECT_EQ(thrown(b.load, Key("same"), tone), b.taken);
    // The refused second call prints its line too, so printing does not depend on the name being
    // free.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(b.line) + " " + Key("same") + " " + tone + "\n" + b.line + " " +
                  Key("same") + " " + tone + "\n");
    EXPECT_EQ(thrown(b.load, Key("gone"), missing), b.failed);
    EXPECT_EQ(thrown(b.load, Key("junk"), junk), b.failed);
    EXPECT_EQ(thrown(b.load, Key("gone"), tone), "") << "a failed load leaves the name free";
  }
}

}  // namespace
