/*
 * Looks a rule set up by name in a fixed table, constructs it and makes it the game instance.
 * Create and Make share one path, so a fallback is registered just like a named choice.
 */
#include "rules/RuleSetFactory.h"

#include <cstdio>

#include "game/BaseGame.h"
#include "rules/tron/TRONGame.h"
#include "rules/wpc/cftbl/CFTBLGame.h"
#include "rules/wpc/custom/WPCCustomGame.h"
#include "rules/wpc/tom/TOMGame.h"
#include "rules/wpc/tz/TZGame.h"

namespace {

// The rule sets are made on the heap and kept for the life of the process.
constexpr RuleSetRow kRuleSets[] = {
    {"tron", []() -> BaseGame* { return new TRONGame(); }},
    {"cftbl", []() -> BaseGame* { return new CFTBLGame(); }},
    {"custom", []() -> BaseGame* { return new WPCCustomGame(); }},
    {"tom", []() -> BaseGame* { return new TOMGame(); }},
    {"tz", []() -> BaseGame* { return new TZGame(); }},
};

}  // namespace

BaseGame* RuleSetFactory::Create(const std::string& game) {
  // The match is exact and case-sensitive, so "TZ" does not find the "tz" row.
  for (const RuleSetRow& row : kRuleSets)
    if (game == row.name) return Make(row);
  fprintf(stderr, "No rule set %s in this build, running tron\n", game.c_str());
  // The fallback is whichever row stands first, while the message names tron in its text; keep the
  // two in step.
  return Make(kRuleSets[0]);
}

BaseGame* RuleSetFactory::Make(const RuleSetRow& row) {
  BaseGame* game = row.make();
  BaseGame::SetInstance(game);
  return game;
}

std::vector<std::string> RuleSetFactory::Names() {
  std::vector<std::string> names;
  for (const RuleSetRow& row : kRuleSets) names.push_back(row.name);
  return names;
}
