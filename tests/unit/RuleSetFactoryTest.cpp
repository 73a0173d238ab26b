#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/BaseGame.h"
#include "rules/RuleSetFactory.h"
#include "rules/tron/TRONGame.h"
#include "rules/wpc/custom/WPCCustomGame.h"

namespace {

TEST(RuleSetFactory, TronIsMadeAndBecomesTheGameInstance) {
  testing::internal::CaptureStderr();
  BaseGame* game = RuleSetFactory::Create("tron");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(dynamic_cast<TRONGame*>(game), nullptr);
  EXPECT_EQ(BaseGame::GetInstance(), game);
}

TEST(RuleSetFactory, CustomIsTheDisplayMapRuleSetAndBecomesTheGameInstance) {
  testing::internal::CaptureStderr();
  BaseGame* game = RuleSetFactory::Create("custom");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(dynamic_cast<WPCCustomGame*>(game), nullptr);
  EXPECT_EQ(BaseGame::GetInstance(), game);
}

TEST(RuleSetFactory, ARuleSetNotInThisBuildRunsTronWithALine) {
  for (const std::string name : {"tz", "pacman", ""}) {
    testing::internal::CaptureStderr();
    BaseGame* game = RuleSetFactory::Create(name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No rule set " + name + " in this build, running tron\n");
    EXPECT_NE(dynamic_cast<TRONGame*>(game), nullptr);
    EXPECT_EQ(BaseGame::GetInstance(), game);
  }
}

TEST(RuleSetFactory, TronIsTheFirstRow) {
  const std::vector<std::string> names = RuleSetFactory::Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "tron");
}

TEST(RuleSetFactory, EveryRowMakesTheGameInstance) {
  for (const std::string& name : RuleSetFactory::Names()) {
    SCOPED_TRACE(name);
    BaseGame* before = BaseGame::GetInstance();
    testing::internal::CaptureStderr();
    BaseGame* game = RuleSetFactory::Create(name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(game, nullptr);
    EXPECT_NE(game, before);
    EXPECT_EQ(BaseGame::GetInstance(), game);
  }
}

// A rule set straight on BaseGame does not register itself; the factory does.
class PlainRuleSet : public BaseGame {};

TEST(RuleSetFactory, MakeRegistersARuleSetThatDoesNotRegisterItself) {
  const RuleSetRow row = {"plain", []() -> BaseGame* { return new PlainRuleSet(); }};
  BaseGame* before = BaseGame::GetInstance();
  BaseGame* game = RuleSetFactory::Make(row);
  EXPECT_NE(dynamic_cast<PlainRuleSet*>(game), nullptr);
  EXPECT_NE(game, before);
  EXPECT_EQ(BaseGame::GetInstance(), game);
}

}  // namespace
