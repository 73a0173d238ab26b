/*
 * Opens a serial device as a raw descriptor and moves bytes through it; the caller keeps the
 * descriptor and passes it to the other functions until serialClose. Text and single-byte output
 * both end in serialWrite, which loops until all is sent. Input comes one byte at a time from
 * serialGetchar, whose wait is bounded by the timeout MakeRaw sets.
 */
#include "core/SerialPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
struct BaudRate {
  int rate;
  speed_t speed;
};

const BaudRate kBaudRates[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},       {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// Termios takes coded speeds, so the rate must match a table entry exactly; speed stays unset on
// false.
bool SpeedOf(int baud, speed_t& speed) {
  for (const BaudRate& b : kBaudRates) {
    if (b.rate == baud) {
      speed = b.speed;
      return true;
    }
  }
  return false;
}

void MakeRaw(int fd, speed_t speed) {
  termios options;
  if (tcgetattr(fd, &options) != 0) return;
  cfmakeraw(&options);
  cfsetispeed(&options, speed);
  cfsetospeed(&options, speed);
  options.c_cflag |= CLOCAL | CREAD;
  options.c_cflag &= ~(PARENB | CSTOPB | CSIZE);
  options.c_cflag |= CS8;
  options.c_lflag &= ~(ICANON | ECHO | ECHOE | ISIG);
  options.c_oflag &= ~OPOST;
  // VMIN 0 with VTIME 100 lets read return as soon as a byte arrives, or with 0 after 100 tenths
  // of a second.
  options.c_cc[VMIN] = 0;
  options.c_cc[VTIME] = 100;
  tcsetattr(fd, TCSANOW, &options);
}

void RaiseModemLines(int fd) {
  int status;
  if (ioctl(fd, TIOCMGET, &status) != 0) return;
  // TIOCMSET writes the whole set of lines, so the others keep the state just read.
  status |= TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMSET, &status);
}
}  // namespace

int serialOpen(const char* device, int baud) {
  speed_t speed;
  if (!SpeedOf(baud, speed)) return -2;
  // Non-blocking so that a missing carrier cannot hang the open; blocking afterwards.
  int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // F_SETFL replaces the status flags, so leaving out O_NONBLOCK makes reads block again, which
  // the VTIME timeout needs to take effect.
  fcntl(fd, F_SETFL, O_RDWR);
  MakeRaw(fd, speed);
  RaiseModemLines(fd);
  usleep(10000);
  return fd;
}

void serialFlush(int fd) { tcflush(fd, TCIOFLUSH); }

void serialClose(int fd) { close(fd); }

long serialWrite(int fd, const void* data, size_t count) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

void serialPutchar(int fd, int c) {
  unsigned char byte = static_cast<unsigned char>(c);
  serialWrite(fd, &byte, 1);
}

void serialPuts(int fd, const char* s) { serialWrite(fd, s, strlen(s)); }

void serialPrintf(int fd, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, 1023, format, args);
  va_end(args);
  serialPuts(fd, buffer);
}

int serialDataAvail(int fd) {
  int count;
  if (ioctl(fd, FIONREAD, &count) == -1) return -1;
  return count;
}

int serialGetchar(int fd) {
  unsigned char byte;
  ssize_t n;
  do {
    n = read(fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? byte : -1;
}
