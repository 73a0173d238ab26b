#pragma once

#include <cstddef>

// What may end the run loop's sleep at the end of a pass: descriptors whose bytes the rule set
// reads (the sleep ends when one has bytes to read), and whether bytes already read wait to be
// handled, in which case no sleep is due at all.
struct InputWait {
  static constexpr size_t kMaxDescriptors = 4;

  // Negative descriptors are left out.
  void Add(int fd) {
    if (fd >= 0 && count < kMaxDescriptors) fds[count++] = fd;
  }

  int fds[kMaxDescriptors] = {};
  size_t count = 0;
  bool unhandled = false;
};
