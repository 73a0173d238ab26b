#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/SoundManager.h"

// A binary of its own: the manager it looks at must be the first one the process makes, with
// no audio device to open.
namespace {

TEST(SoundManagerClosed, EverythingIsQuietWithoutADevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStdout();
  SoundManager* sound = SoundManager::GetInstance();
  std::string opened = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(sound->IsOpen());
  EXPECT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), '\n');

  testing::internal::CaptureStdout();
  EXPECT_NO_THROW(sound->LoadSfx("a", "/nonexistent/a.wav"));
  EXPECT_NO_THROW(sound->LoadVoice("a", "/nonexistent/a.wav"));
  EXPECT_NO_THROW(sound->LoadMusic("a", "/nonexistent/a.wav"));
  EXPECT_NO_THROW(sound->PlaySfx("a", 0));
  EXPECT_NO_THROW(sound->PlayVoice("a"));
  EXPECT_NO_THROW(sound->PlayMusic("a", true));
  EXPECT_NO_THROW(sound->PauseMusic());
  EXPECT_NO_THROW(sound->StopMusic());
  EXPECT_NO_THROW(sound->OnChannelFinished(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
