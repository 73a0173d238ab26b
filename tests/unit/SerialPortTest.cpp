/*
 * Runs the serial port functions against a pseudo-terminal, so no hardware is needed: a test opens
 * the path Pty hands out and plays the device at the other end with Pty::Write and Pty::Read.
 * Input tests write first and let WaitAvail poll until the bytes show up. The rest check open
 * failures, terminal settings, output and calls on a closed descriptor.
 */
#include "core/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/unit/Pty.h"

namespace {

using TestSupport::Pty;

std::string Text(const Pty::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Waits until the port has the count of bytes waiting (bytes cross the pty asynchronously).
bool WaitAvail(int fd, int count) {
  for (int i = 0; i < 400; ++i) {
    if (serialDataAvail(fd) >= count) return true;
    poll(nullptr, 0, 5);
  }
  return false;
}

// dup takes the lowest free number, so equal results before and after a call mean that it left no
// descriptor open.
int NextFreeDescriptor() {
  int fd = dup(0);
  close(fd);
  return fd;
}

TEST(SerialPort, OpenFailures) {
  EXPECT_EQ(serialOpen("/nonexistent/ttyAMA0", 115200), -1);
  Pty pty;
  int before = NextFreeDescriptor();
  EXPECT_EQ(serialOpen(pty.Path().c_str(), 100000), -2);
  EXPECT_EQ(NextFreeDescriptor(), before);
}

TEST(SerialPort, OpenConfiguresARawBlockingPort) {
  Pty pty;
  int fd = serialOpen(pty.Path().c_str(), 115200);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetispeed(&t), B115200);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  // VTIME counts tenths of a second: with VMIN at 0, a read that gets no byte gives up after 10
  // seconds.
  EXPECT_EQ(t.c_cc[VTIME], 100);
  serialClose(fd);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST(SerialPort, ReadsBytesUnsigned) {
  Pty pty;
  int fd = serialOpen(pty.Path().c_str(), 9600);
  ASSERT_GE(fd, 0);
  // The length is passed because the zero byte would end a plain literal. 0xFF must come back as
  // 255, since -1 is what a failed read gives.
  pty.Write(std::string("\xFF\x00\x7F", 3));
  ASSERT_TRUE(WaitAvail(fd, 3));
  EXPECT_EQ(serialDataAvail(fd), 3);
  EXPECT_EQ(serialGetchar(fd), 255);
  EXPECT_EQ(serialGetchar(fd), 0);
  EXPECT_EQ(serialGetchar(fd), 127);
  EXPECT_EQ(serialDataAvail(fd), 0);
  serialClose(fd);
}

TEST(SerialPort, ClosedDescriptor) {
  Pty pty;
  int fd = serialOpen(pty.Path().c_str(), 115200);
  ASSERT_GE(fd, 0);
  serialClose(fd);
  EXPECT_EQ(serialDataAvail(fd), -1);
  EXPECT_EQ(serialGetchar(fd), -1);
  EXPECT_EQ(serialWrite(fd, "x", 1), -1);
}

TEST(SerialPort, Writes) {
  Pty pty;
  int fd = serialOpen(pty.Path().c_str(), 115200);
  ASSERT_GE(fd, 0);
  // Just the low byte goes out: 0x1FA is sent as 0xFA.
  serialPutchar(fd, 0x1FA);
  serialPuts(fd, "hello");
  serialPrintf(fd, "%d-%s", 42, "x");
  EXPECT_EQ(Text(pty.Read(10)), std::string("\xFA") + "hello42-x");
  serialClose(fd);
}

TEST(SerialPort, PrintfSendsAtMost1022Characters) {
  Pty pty;
  int fd = serialOpen(pty.Path().c_str(), 115200);
  ASSERT_GE(fd, 0);
  std::string text(1500, 'q');
  serialPrintf(fd, "%s", text.c_str());
  serialPutchar(fd, '!');
  EXPECT_EQ(Text(pty.Read(1023)), std::string(1022, 'q') + "!");
  serialClose(fd);
}

TEST(SerialPort, WriteGoesOnAfterShortWrites) {
  Pty pty;
  int fd = serialOpen(pty.Path().c_str(), 115200);
  ASSERT_GE(fd, 0);
  // Far more than the terminal buffer holds, so the kernel takes it in pieces.
  std::string big(200000, '\0');
  // 251 does not divide block sizes that are powers of two, so a lost block shows: 4096 missing
  // bytes shift the pattern by 80.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  std::string got;
  // The write blocks once the terminal buffer is full, so another thread has to read meanwhile;
  // got is complete after the join.
  std::thread reader([&] { got = Text(pty.Read(big.size())); });
  EXPECT_EQ(serialWrite(fd, big.data(), big.size()), static_cast<long>(big.size()));
  reader.join();
  EXPECT_EQ(got, big);
  serialClose(fd);
}

TEST(SerialPort, FlushDiscardsWaitingInput) {
  Pty pty;
  int fd = serialOpen(pty.Path().c_str(), 115200);
  ASSERT_GE(fd, 0);
  pty.Write("abcdef");
  // Without this wait the bytes could arrive after the flush and still be counted.
  ASSERT_TRUE(WaitAvail(fd, 6));
  serialFlush(fd);
  EXPECT_EQ(serialDataAvail(fd), 0);
  serialClose(fd);
}

}  // namespace
