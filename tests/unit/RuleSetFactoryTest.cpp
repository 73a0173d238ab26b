#include <gtest/gtest.h>

#include <string>

#include "game/BaseGame.h"
#include "rules/RuleSetFactory.h"
#include "rules/tron/TRONGame.h"

namespace {

TEST(RuleSetFactory, TronIsMadeAndBecomesTheGameInstance) {
  testing::internal::CaptureStderr();
  BaseGame* game = RuleSetFactory::Create("tron");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(dynamic_cast<TRONGame*>(game), nullptr);
  EXPECT_EQ(BaseGame::GetInstance(), game);
}

TEST(RuleSetFactory, ARuleSetNotInThisBuildRunsTronWithALine) {
  for (const std::string name : {"tz", "custom", "pacman", ""}) {
    testing::internal::CaptureStderr();
    BaseGame* game = RuleSetFactory::Create(name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No rule set " + name + " in this build, running tron\n");
    EXPECT_NE(dynamic_cast<TRONGame*>(game), nullptr);
    EXPECT_EQ(BaseGame::GetInstance(), game);
  }
}

}  // namespace
