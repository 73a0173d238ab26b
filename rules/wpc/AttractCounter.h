#pragma once

#include <cstdint>
#include <memory>

#include "game/BaseGame.h"

class TextObject;

// The attract count of the WPC rule sets: a second a step, shown on the count text when there is
// one; the intro clip plays at 70 and the space travel clip at 120, which starts the count again.
class AttractCounter {
 public:
  // Counts one, plays the clip due at the new count and arms "nextAttract" to run `next` a second
  // later.
  void Step(BaseGame& game, ActionCallback next);

  int32_t Count() const { return count; }

 private:
  int32_t count = 0;
  // Nothing makes it; the count shows only once something does.
  std::weak_ptr<TextObject> text;
};
