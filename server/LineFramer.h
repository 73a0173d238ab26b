#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Splits a connection's byte stream into command lines. A line is released once the bytes hold a
// "\r\n"; it runs up to the first "\n" (which is dropped; a "\r" before it stays).
class LineFramer {
 public:
  explicit LineFramer(size_t maxLine) : maxLine(maxLine) {}

  void Append(const char* data, size_t size);
  // Null when no whole line waits, or when the next one is longer than maxLine.
  std::optional<std::string> NextLine();
  // True once a line longer than maxLine was met, or when more than maxLine bytes wait without
  // a "\r\n" among them. A line's length leaves out its "\r".
  bool Overflowed() const;

 private:
  static size_t Length(std::string_view bytes);

  size_t maxLine;
  std::string pending;
  // Where the unread bytes start, and how far they are known to hold no "\r\n".
  size_t start = 0;
  size_t scanned = 0;
  bool tooLong = false;
};
