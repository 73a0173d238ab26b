#include "rules/wpc/tom/LightController.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "core/Clock.h"
#include "core/SerialPort.h"

LightController::~LightController() {
  if (port >= 0) serialClose(port);
}

bool LightController::Open(const std::string& path) {
  if (port >= 0) serialClose(port);
  port = serialOpen(path.c_str(), kBaud);
  if (port >= 0 && !isatty(port)) {
    serialClose(port);
    port = -1;
  }
  if (port < 0) {
    fprintf(stderr, "Serial device could not be opened\n");
    return false;
  }
  // Writes never wait: a device that stops taking bytes loses frames, not the run loop.
  fcntl(port, F_SETFL, fcntl(port, F_GETFL) | O_NONBLOCK);
  stalled = false;
  return true;
}

void LightController::Send(Command command, uint8_t r, uint8_t g, uint8_t b, uint8_t duration) {
  if (command == kOff) {
    Write({kStartOfFrame, 0, 0, 0, 0, 0});
    return;
  }
  const uint32_t now = Clock::Now();
  if (command != kEffect3 && Busy(now)) return;
  busyStart = now;
  busyFor = duration * kMsPerDurationUnit;
  Write({kStartOfFrame, command, r, g, b, duration});
}

void LightController::Write(const Frame& frame) {
  if (port < 0) return;
  // The device answers nothing. A frame goes out whole only while there is room for it; one
  // the device does not take is dropped, and said once until frames go out again.
  pollfd room = {port, POLLOUT, 0};
  const bool roomy = poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0;
  const long written = roomy ? serialWrite(port, frame.data(), frame.size()) : -1;
  if (written != static_cast<long>(frame.size())) {
    if (!stalled)
      fprintf(stderr, "Light controller is not taking frames; dropping them until it does\n");
    stalled = true;
    return;
  }
  stalled = false;
  Drain();
  // Only stray input goes: the frame has left the output queue by now.
  tcflush(port, TCIFLUSH);
  if (frameHook) frameHook(frame);
}

void LightController::Drain() {
  for (int poll = 0; poll < kDrainPolls; ++poll) {
    int queued = 0;
    if (ioctl(port, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    usleep(kDrainPollMicroseconds);
  }
}
