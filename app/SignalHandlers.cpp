/*
 * Turns two signals into work that is possible inside a handler. A crash is reported through
 * direct descriptor writes and ends the process; a dump request raises an atomic flag, which the
 * run loop polls and clears once the frame is grabbed. InstallSignalHandlers has to run on the
 * thread that the alternate stack is to cover, since sigaltstack applies to the calling thread
 * only.
 */
#include "app/SignalHandlers.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFrames = 10;
std::atomic<bool> frameDumpRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    // write may take only part of the text; the rest goes out in the next turn, and an error ends
    // the attempt.
    ssize_t n = write(fd, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// Decimal digits of n into buf (at least 12 bytes), without allocating; returns the length.
size_t FormatInt(int n, char* buf) {
  char digits[12];
  size_t count = 0;
  // Negating as unsigned also works for INT_MIN, whose magnitude, 2147483648, does not fit an int.
  unsigned value = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  size_t length = 0;
  if (n < 0) buf[length++] = '-';
  while (count) buf[length++] = digits[--count];
  return length;
}

}  // namespace

void OnCrashSignal(int signum) {
  char line[32] = "Error: signal ";
  size_t length = strlen(line);
  length += FormatInt(signum, line + length);
  line[length++] = ':';
  line[length++] = '\n';
  WriteAll(STDERR_FILENO, line, length);
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  _exit(1);
}

void OnFrameDumpSignal(int) {
  static const char kLine[] = "*** DUMPING DMD FRAME TO DISK ***\n";
  // The interrupted code may be about to read errno after a failed call.
  const int savedErrno = errno;
  WriteAll(STDOUT_FILENO, kLine, sizeof kLine - 1);
  frameDumpRequested.store(true);
  errno = savedErrno;
}

void InstallSignalHandlers() {
  // backtrace loads its unwinder on first use; do that here, not inside the handler.
  void* warmUp[kMaxFrames];
  backtrace(warmUp, kMaxFrames);

  // A stack overflow leaves no room for a handler on the normal stack. The memory is not freed, as
  // the handler may need it at any time.
  static char* altStack = static_cast<char*>(malloc(SIGSTKSZ * 4));
  stack_t stack{};
  stack.ss_sp = altStack;
  stack.ss_size = SIGSTKSZ * 4;
  sigaltstack(&stack, nullptr);

  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  crash.sa_flags = SA_ONSTACK;
  sigemptyset(&crash.sa_mask);
  sigaction(SIGSEGV, &crash, nullptr);

  struct sigaction dump {};
  dump.sa_handler = OnFrameDumpSignal;
  // poll is not restarted despite this flag, so a dump request also ends the run loop's wait.
  dump.sa_flags = SA_RESTART;
  sigemptyset(&dump.sa_mask);
  sigaction(SIGUSR1, &dump, nullptr);
}

bool FrameDumpRequested() { return frameDumpRequested.load(); }

void ClearFrameDumpRequest() { frameDumpRequested.store(false); }
