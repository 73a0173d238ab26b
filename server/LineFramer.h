#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Splits a connection's byte stream into command lines. A line is released once the bytes hold a
// "\r\n"; it runs up to the first "\n" (which is dropped; a "\r" before it stays).
class LineFramer {
 public:
  explicit LineFramer(size_t maxLine) : maxLine(maxLine) {}

  void Append(const char* data, size_t size);
  std::optional<std::string> NextLine();
  // True when more than maxLine bytes wait without a "\r\n" among them.
  bool Overflowed() const;

 private:
  size_t maxLine;
  std::string pending;
  // Where the unread bytes start, and how far they are known to hold no "\r\n".
  size_t start = 0;
  size_t scanned = 0;
};
