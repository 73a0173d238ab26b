/*
 * Sends JSON sound commands through the rig's Run and checks the outcome in SDL_mixer's own state
 * and in the error text left in err. SetUp makes one three-second tone with ffmpeg; Load builds
 * the command that loads it under a name, and the play commands then refer to that name.
 */
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <string>

#include "display/SoundManager.h"
#include "tests/unit/DispatcherRig.h"
#include "tests/unit/VideoClips.h"

namespace {
class SoundCommandsTest : public DispatcherRig {
 protected:
  void SetUp() override {
    DispatcherRig::SetUp();
    ASSERT_TRUE(SoundManager::GetInstance()->IsOpen());
    ASSERT_TRUE(VideoClips::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                                       "-ar", "22050", "-ac", "2", clip}));
  }
  std::string Load(const std::string& cmd, const std::string& name, const std::string& path) {
    return "{\"cmd\":\"" + cmd + "\",\"name\":\"" + name + "\",\"filePath\":\"" + path + "\"}";
  }
  std::string clip = assets.File("tone.wav");
};
}  // namespace

TEST_F(SoundCommandsTest, LoadsAreCheckedAndReported) {
  for (const char* cmd : {"loadSfx", "loadVoice", "loadMusic"}) {
    // The same name loads once under each of the three commands, so effects, voices and music keep
    // separate names.
    Run(Load(cmd, "tone", clip));
    EXPECT_TRUE(err.empty()) << cmd << ": " << err;
    Run(Load(cmd, "tone", clip));
    EXPECT_EQ(Lines(err), 1) << cmd;
    EXPECT_NE(err.find("already exists"), std::string::npos) << err;
    // This file is refused for its path; red.png passes the path check and then fails to load as
    // sound.
    Run(Load(cmd, "far", outside.File("blue.png")));
    EXPECT_NE(err.find("Refused file path"), std::string::npos) << err;
    Run(Load(cmd, "bad", assets.File("red.png")));
    EXPECT_NE(err.find("Could not load"), std::string::npos) << err;
  }
}

TEST_F(SoundCommandsTest, MusicPlaysPausesResumesAndStops) {
  Run(Load("loadMusic", "song", clip));
  Run(R"({"cmd":"playMusic","name":"song"})");
  EXPECT_TRUE(Mix_PlayingMusic());
  Run(R"({"cmd":"pauseMusic"})");
  EXPECT_TRUE(Mix_PausedMusic());
  // pauseMusic is a toggle, so the second one resumes.
  Run(R"({"cmd":"pauseMusic"})");
  EXPECT_FALSE(Mix_PausedMusic());
  Run(R"({"cmd":"stopMusic"})");
  EXPECT_FALSE(Mix_PlayingMusic());
  Run(R"({"cmd":"playMusic","name":"song","loop":false})");
  EXPECT_TRUE(Mix_PlayingMusic());
  // loop takes a boolean; the number 1 makes the command fail with one line.
  Run(R"({"cmd":"playMusic","name":"song","loop":1})");
  EXPECT_EQ(Lines(err), 1);
  EXPECT_TRUE(err.find("Remote command failed") != std::string::npos) << err;
}

TEST_F(SoundCommandsTest, EffectsAndVoicesPlayOnChannels) {
  Run(Load("loadSfx", "fx", clip));
  Run(Load("loadVoice", "talk", clip));
  Run(R"({"cmd":"playSfx","name":"fx"})");
  // Channel -1 asks for the number of playing channels. The clip is long enough for earlier sounds
  // to be still playing when later ones are counted.
  EXPECT_EQ(Mix_Playing(-1), 1);
  Run(R"({"cmd":"playSfx","name":"fx","pan":-0.5})");
  EXPECT_EQ(Mix_Playing(-1), 2);
  Run(R"({"cmd":"playVoice","name":"talk"})");
  EXPECT_EQ(Mix_Playing(-1), 3);
  // Text as pan fails the command without starting a sound, so the count stays at 3.
  Run(R"({"cmd":"playSfx","name":"fx","pan":"left"})");
  EXPECT_EQ(Mix_Playing(-1), 3);
  EXPECT_EQ(Lines(err), 1);
  Run(R"({"cmd":"setLevels","music":3})");
  EXPECT_TRUE(err.empty());
  EXPECT_EQ(Mix_Playing(-1), 3);
}
