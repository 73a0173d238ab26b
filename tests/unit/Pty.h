#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// A pseudo-terminal pair standing in for a serial device: the program opens the far end by its
// path, the test plays the device on the master end. The far end is held open as well, so the
// master reads no hang-up while the program has the device closed.
class Pty {
 public:
  using Bytes = std::vector<uint8_t>;

  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The path the program opens.
  const std::string& Path() const { return path; }
  // The far end itself, for a test that hands the program an open descriptor.
  int Far() const { return far; }
  // Puts the far end in raw mode, for a program that takes the descriptor as it is.
  void MakeRaw();
  // The device goes away: the master end is closed, so the far end reports a hang-up and
  // fails to write.
  void HangUp();

  // The count of bytes expected (waiting up to 2 s for them), then any more that follow
  // within 50 ms, so a test also sees bytes it did not expect.
  Bytes Read(size_t expected);
  // Bytes waiting now, after waiting up to waitMs for the first.
  Bytes ReadWithin(int waitMs);
  // Everything the program has written so far. The kernel hands pty bytes over
  // asynchronously, so a marker is written behind them on the far end and read back as the
  // barrier.
  Bytes Drain();

  void Write(const Bytes& bytes);
  void Write(const std::string& bytes);

 private:
  bool WaitReadable(int ms) const;
  void ReadAvailable(Bytes& out) const;

  int master = -1;
  int far = -1;
  std::string path;
};

}  // namespace TestSupport
