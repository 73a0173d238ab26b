#include "rules/RuleSetFactory.h"

#include <cstdio>

#include "rules/tron/TRONGame.h"

namespace {

struct RuleSet {
  const char* name;
  BaseGame* (*make)();
};

// The rule sets made on the heap and kept for the life of the process.
constexpr RuleSet kRuleSets[] = {
    {"tron", []() -> BaseGame* { return new TRONGame(); }},
};

}  // namespace

BaseGame* RuleSetFactory::Create(const std::string& game) {
  for (const RuleSet& rules : kRuleSets)
    if (game == rules.name) return rules.make();
  fprintf(stderr, "No rule set %s in this build, running tron\n", game.c_str());
  return kRuleSets[0].make();
}
