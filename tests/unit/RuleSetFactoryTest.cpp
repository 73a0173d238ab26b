/*
 * Checks that asking the factory for a rule set by name gives an object of the matching class,
 * registers it as the BaseGame instance and prints nothing, while an unknown name falls back to
 * TRON with one line on stderr. Games pass through Held so that they outlive their case, and Is
 * turns a class into a plain function a table can hold. The last case gives the factory a
 * hand-made row whose class does nothing to register itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/BaseGame.h"
#include "rules/RuleSetFactory.h"
#include "rules/tron/TRONGame.h"
#include "rules/wpc/cftbl/CFTBLGame.h"
#include "rules/wpc/custom/WPCCustomGame.h"
#include "rules/wpc/tom/TOMGame.h"
#include "rules/wpc/tz/TZGame.h"

namespace {

// Rule sets are made to last the process: the program makes one and keeps it. These cases make
// several, so each is held here instead of being dropped when the next one registers.
BaseGame* Held(BaseGame* game) {
  // The vector is never deleted, so the games stay reachable through this pointer until the
  // process ends.
  static auto* held = new std::vector<BaseGame*>;
  held->push_back(game);
  return game;
}

template <class RuleSet>
bool Is(BaseGame* game) {
  return dynamic_cast<RuleSet*>(game) != nullptr;
}

TEST(RuleSetFactory, EachNameMakesItsRuleSetAndItBecomesTheGameInstance) {
  const struct {
    const char* name;
    bool (*is)(BaseGame*);
  } cases[] = {
      {"tron", Is<TRONGame>},
      {"cftbl", Is<CFTBLGame>},
      {"custom", Is<WPCCustomGame>},
      {"tom", Is<TOMGame>},
      {"tz", Is<TZGame>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    BaseGame* game = Held(RuleSetFactory::Create(c.name));
    // For "tron" the silence is the only thing that tells a real match from the fallback, since
    // both give a TRONGame.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(c.is(game));
    EXPECT_EQ(BaseGame::GetInstance(), game);
  }
}

TEST(RuleSetFactory, ARuleSetNotInThisBuildRunsTronWithALine) {
  // The match is case-sensitive: "TZ" falls back although "tz" has a row.
  for (const std::string name : {"TZ", "pacman", ""}) {
    testing::internal::CaptureStderr();
    BaseGame* game = Held(RuleSetFactory::Create(name));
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
    BaseGame* game = Held(RuleSetFactory::Create(name));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(game, nullptr);
    // Earlier games made here are still allocated, so a new one cannot reuse the address of one of
    // them and a different pointer means a different object.
    EXPECT_NE(game, before);
    EXPECT_EQ(BaseGame::GetInstance(), game);
  }
}

// A rule set straight on BaseGame does not register itself; the factory does.
class PlainRuleSet : public BaseGame {};

TEST(RuleSetFactory, MakeRegistersARuleSetThatDoesNotRegisterItself) {
  const RuleSetRow row = {"plain", []() -> BaseGame* { return new PlainRuleSet(); }};
  BaseGame* before = BaseGame::GetInstance();
  BaseGame* game = Held(RuleSetFactory::Make(row));
  EXPECT_NE(dynamic_cast<PlainRuleSet*>(game), nullptr);
  EXPECT_NE(game, before);
  EXPECT_EQ(BaseGame::GetInstance(), game);
}

}  // namespace
