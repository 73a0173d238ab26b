/*
 * Classifies a slide once, when it is built; a later change to path leaves kind as it was.
 */
#include "core/Slide.h"

namespace {
int KindOf(const std::string& path) {
  if (path.empty()) return 2;
  if (path.find(".mp4") != std::string::npos || path.find(".ogv") != std::string::npos) return 1;
  return 0;
}
}  // namespace

Slide::Slide(const std::string& path, int delay, int xoffset, int yoffset)
    : path(path), delay(delay), kind(KindOf(path)), xoffset(xoffset), yoffset(yoffset) {}
