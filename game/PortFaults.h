#pragma once

#include <string>
#include <utility>

// Errors and hang-ups of one open serial descriptor. Each direction's first fault is reported
// with one line on stderr and the later ones are not, so a dead port does not fill the log once
// a pass. A descriptor that has shown a read-side fault is no longer waited on: a wait on it
// would end at once, every pass. Reopening the port starts afresh.
class PortFaults {
 public:
  // The device as the lines name it, e.g. "controller board".
  explicit PortFaults(std::string device) : device(std::move(device)) {}

  // Asks without waiting whether bytes can be read; reports an error or hang-up it shows.
  bool Readable(int fd);
  // The same for the events a wait on the descriptor already returned.
  bool Readable(short revents);
  // A read that gave no byte: error is its errno, 0 when the other end has closed.
  void ReadFailed(int error);
  void WriteFailed(int error);
  // False once reading has failed.
  bool Waitable() const { return !readFailed; }
  void Reset();

 private:
  void ReportRead(const char* reason);

  std::string device;
  bool readFailed = false;
  bool writeFailed = false;
};
