/*
 * Polls a descriptor without waiting and reports at most one fault per direction until Reset. Read
 * faults from poll, from its event bits and from failed reads all meet in ReportRead, whose flag
 * also turns Waitable false.
 */
#include "game/PortFaults.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Clock.h"

bool PortFaults::Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  // A signal can interrupt poll; that is no port fault, so the call is repeated instead of setting
  // readFailed.
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    ReadFailed(errno);
    return false;
  }
  return Readable(p.revents);
}

bool PortFaults::Readable(short revents) {
  if (revents & POLLNVAL)
    ReportRead("not an open descriptor");
  else if (revents & POLLHUP)
    ReportRead("hang-up");
  else if (revents & POLLERR)
    ReportRead("error");
  // Bytes that came before a hang-up are still read.
  return (revents & POLLIN) != 0;
}

void PortFaults::ReadFailed(int error) {
  ReportRead(error == 0 ? "end of file" : strerror(error));
}

void PortFaults::WriteFailed(int error) {
  if (!writeFailed)
    fprintf(stderr, "[%u] Writing to the %s failed: %s\n", Clock::Now(), device.c_str(),
            strerror(error));
  writeFailed = true;
}

void PortFaults::Reset() {
  readFailed = false;
  writeFailed = false;
}

void PortFaults::ReportRead(const char* reason) {
  if (!readFailed)
    fprintf(stderr, "[%u] Reading from the %s failed: %s\n", Clock::Now(), device.c_str(), reason);
  readFailed = true;
}
