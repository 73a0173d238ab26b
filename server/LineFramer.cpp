/*
 * Buffers incoming bytes and cuts lines out by moving offsets, remembering how far it has searched
 * so that a long partial line is not scanned again from its start.
 */
#include "server/LineFramer.h"

void LineFramer::Append(const char* data, size_t size) {
  // Erasing waits until at least half the buffer is read, so it never shifts more bytes than it
  // drops.
  if (start > 0 && start * 2 >= pending.size()) {
    pending.erase(0, start);
    scanned -= start;
    start = 0;
  }
  pending.append(data, size);
}

std::optional<std::string> LineFramer::NextLine() {
  if (tooLong) return std::nullopt;
  // A "\r" at the end of the scanned part may pair with the next byte.
  size_t from = scanned > start ? scanned - 1 : start;
  size_t crlf = pending.find("\r\n", from);
  if (crlf == std::string::npos) {
    scanned = pending.size();
    return std::nullopt;
  }
  // "a\nb\r\n" gives "a" and then "b\r".
  size_t end = pending.find('\n', start);
  std::string line = pending.substr(start, end - start);
  start = end + 1;
  scanned = start;
  if (Length(line) > maxLine) {
    // No line is released after this, even if short ones follow.
    tooLong = true;
    return std::nullopt;
  }
  return line;
}

bool LineFramer::Overflowed() const {
  if (tooLong) return true;
  if (Length(std::string_view(pending).substr(start)) <= maxLine) return false;
  return pending.find("\r\n", start) == std::string::npos;
}

size_t LineFramer::Length(std::string_view bytes) {
  return !bytes.empty() && bytes.back() == '\r' ? bytes.size() - 1 : bytes.size();
}
