/*
 * Implements both ends of a pseudo-terminal for tests that act as a serial device. The master is
 * non-blocking, so reads take what is there and poll does the waiting, within time limits. Drain
 * instead pushes a marker through the far end and reads until it comes out.
 */
#include "tests/unit/Pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <stdexcept>

namespace {
constexpr int kExpectedWaitMs = 2000;
constexpr int kLingerMs = 50;
constexpr int kDrainTries = 2000;
const uint8_t kMarker[] = {0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69, 0xB4, 0x4B};
}  // namespace

namespace TestSupport {

Pty::Pty() {
  char name[128] = {};
  if (openpty(&master, &far, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  path = name;
  // Neither end reaches a player process the program starts.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(far, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

// HangUp skips a master that a test has already closed, so no descriptor is closed twice.
Pty::~Pty() {
  close(far);
  HangUp();
}

void Pty::MakeRaw() {
  termios raw;
  ASSERT_EQ(tcgetattr(far, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(far, TCSANOW, &raw), 0);
}

void Pty::HangUp() {
  if (master >= 0) close(master);
  master = -1;
}

// Also true for a hang-up or error, so a true result does not promise bytes.
bool Pty::WaitReadable(int ms) const {
  pollfd p{master, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

void Pty::ReadAvailable(Bytes& out) const {
  uint8_t buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
}

Pty::Bytes Pty::Read(size_t expected) {
  Bytes out;
  // The 2 s wait starts anew after each piece that arrives; once enough bytes are in, it drops to
  // 50 ms.
  while (WaitReadable(out.size() < expected ? kExpectedWaitMs : kLingerMs)) {
    const size_t before = out.size();
    ReadAvailable(out);
    // Readable yet without bytes means an error or hang-up; going on would spin.
    if (out.size() == before) break;
  }
  return out;
}

Pty::Bytes Pty::ReadWithin(int waitMs) {
  Bytes out;
  if (WaitReadable(waitMs)) ReadAvailable(out);
  return out;
}

Pty::Bytes Pty::Drain() {
  Bytes out;
  if (write(far, kMarker, sizeof kMarker) != sizeof kMarker) {
    ReadAvailable(out);
    return out;
  }
  auto endsWithMarker = [&] {
    return out.size() >= sizeof kMarker &&
           std::equal(std::begin(kMarker), std::end(kMarker), out.end() - sizeof kMarker);
  };
  // About 2 s of waiting at most. If the marker never shows up, whatever was read is returned
  // unstripped.
  for (int i = 0; i < kDrainTries && !endsWithMarker(); i++)
    if (WaitReadable(1)) ReadAvailable(out);
  if (endsWithMarker()) out.resize(out.size() - sizeof kMarker);
  return out;
}

void Pty::Write(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // A full buffer or an interrupted call is retried after polling; other errors end the loop.
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    pollfd p{master, POLLOUT, 0};
    if (poll(&p, 1, kExpectedWaitMs) <= 0) break;
  }
  ASSERT_EQ(done, bytes.size()) << "the program's side of " << path << " took no more";
}

void Pty::Write(const std::string& bytes) { Write(Bytes(bytes.begin(), bytes.end())); }

}  // namespace TestSupport
