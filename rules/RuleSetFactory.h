#pragma once

#include <string>
#include <vector>

class BaseGame;

// One rule set of this build: the "game" setting that names it and how it is made.
struct RuleSetRow {
  const char* name;
  BaseGame* (*make)();
};

// Makes the rule set that the "game" setting names and registers it as the game instance.
// Its table is the one list of rule-set names.
class RuleSetFactory {
 public:
  // A name not in the table prints a line and runs the first row, TRON.
  static BaseGame* Create(const std::string& game);
  // Makes the row's rule set and registers it as the game instance.
  static BaseGame* Make(const RuleSetRow& row);
  // The names of the table, in its order.
  static std::vector<std::string> Names();
};
