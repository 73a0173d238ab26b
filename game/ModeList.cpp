/*
 * Keeps mode names in a vector in arrival order and searches it linearly; Push can leave
 * duplicates, which Remove clears together while RemoveOldest takes one entry.
 */
#include "game/ModeList.h"

#include <algorithm>

void ModeList::Add(const std::string& mode) {
  if (!IsActive(mode)) modes.push_back(mode);
}

void ModeList::Push(const std::string& mode) { modes.push_back(mode); }

void ModeList::Remove(const std::string& mode) {
  modes.erase(std::remove(modes.begin(), modes.end(), mode), modes.end());
}

void ModeList::RemoveOldest() {
  if (!modes.empty()) modes.erase(modes.begin());
}

bool ModeList::IsActive(const std::string& mode) const {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}
