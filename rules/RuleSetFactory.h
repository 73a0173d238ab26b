#pragma once

#include <string>

class BaseGame;

// Makes the rule set that the "game" setting names; it registers itself as the game instance.
class RuleSetFactory {
 public:
  // An unknown or not yet built rule set prints a line and runs TRON.
  static BaseGame* Create(const std::string& game);
};
