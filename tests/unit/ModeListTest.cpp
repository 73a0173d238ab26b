/*
 * Runs one list through a sequence of operations and compares its whole content with the expected
 * names after each. Add appends a name only when it is not listed yet, Push appends it regardless,
 * and Remove takes out every copy. The steps share the list, so each expected result depends on
 * those before it.
 */
#include "game/ModeList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(ModeList, AddPushRemoveAndClearKeepTheOrder) {
  enum Op { kAdd, kPush, kRemove, kRemoveOldest, kClear };
  struct Step {
    Op op;
    const char* mode;
    Names after;
  };
  // Names match by exact case, so removing "Clu" leaves "clu". Removing an absent name, or the
  // oldest entry of an empty list, changes nothing.
  const Step steps[] = {
      {kAdd, "clu", {"clu"}},
      {kAdd, "clu", {"clu"}},
      {kPush, "greed", {"clu", "greed"}},
      {kPush, "clu", {"clu", "greed", "clu"}},
      {kAdd, "spiral", {"clu", "greed", "clu", "spiral"}},
      {kRemove, "Clu", {"clu", "greed", "clu", "spiral"}},
      {kRemove, "clu", {"greed", "spiral"}},
      {kRemove, "clu", {"greed", "spiral"}},
      {kPush, "greed", {"greed", "spiral", "greed"}},
      {kRemove, "greed", {"spiral"}},
      {kPush, "greed", {"spiral", "greed"}},
      {kPush, "spiral", {"spiral", "greed", "spiral"}},
      {kRemoveOldest, "", {"greed", "spiral"}},
      {kRemoveOldest, "", {"spiral"}},
      {kRemoveOldest, "", {}},
      {kRemoveOldest, "", {}},
      {kPush, "greed", {"greed"}},
      {kPush, "spiral", {"greed", "spiral"}},
      {kClear, "", {}},
      {kAdd, "clu", {"clu"}},
  };
  // "Clu", "" and "clu " are never listed; they catch a lookup that ignores case, trims or matches
  // prefixes.
  const char* const probes[] = {"clu", "Clu", "greed", "spiral", "", "clu "};
  ModeList modes;
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << index++ << " " << step.mode);
    switch (step.op) {
      case kAdd:
        modes.Add(step.mode);
        break;
      case kPush:
        modes.Push(step.mode);
        break;
      case kRemove:
        modes.Remove(step.mode);
        break;
      case kRemoveOldest:
        modes.RemoveOldest();
        break;
      case kClear:
        modes.Clear();
        break;
    }
    EXPECT_EQ(modes.Names(), step.after);
    EXPECT_EQ(modes.Size(), step.after.size());
    EXPECT_EQ(modes.Empty(), step.after.empty());
    for (const char* probe : probes) {
      // The expected answer comes from the step's own names, so a mode pushed twice stays active
      // until its last copy is gone.
      const bool listed = std::find(step.after.begin(), step.after.end(), probe) != step.after.end();
      EXPECT_EQ(modes.IsActive(probe), listed) << probe;
    }
  }
}

}  // namespace
