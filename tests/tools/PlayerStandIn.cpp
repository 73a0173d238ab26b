// Stands in for the video player in the unit and end-to-end tests. Each start appends one JSON
// line to the file $PD_PLAYER_LOG:
//   {"t":<start time, CLOCK_MONOTONIC seconds>,"pid":<pid>,"argv":[<argument 0 first>],
//    "fds":[<open descriptors, ascending>]}
// written with a single write, so a line without its newline is one still being written.
// Then it does what the file $PD_PLAYER_CONTROL says: "exit" ends at once, a number of seconds
// plays (sleeps) that long and ends, anything else (or no file) plays until killed. A player
// that ends by itself exits with the status $PD_PLAYER_STATUS (0 without it).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string JsonString(const char* s) {
  std::string out = "\"";
  for (; *s; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The descriptors this process was started with.
std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && fd != own) fds.push_back(static_cast<int>(fd));
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

void Record(int argc, char** argv, const timespec& now, const std::vector<int>& fds) {
  const char* log = getenv("PD_PLAYER_LOG");
  if (!log) return;
  char head[96];
  snprintf(head, sizeof head, "{\"t\":%lld.%09ld,\"pid\":%d,\"argv\":[",
           static_cast<long long>(now.tv_sec), now.tv_nsec, static_cast<int>(getpid()));
  std::string line = head;
  for (int i = 0; i < argc; ++i) line += (i ? "," : "") + JsonString(argv[i]);
  line += "],\"fds\":[";
  for (size_t i = 0; i < fds.size(); ++i) line += (i ? "," : "") + std::to_string(fds[i]);
  line += "]}\n";
  int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, line.data(), line.size());
  (void)written;
  close(fd);
}

std::string Control() {
  const char* path = getenv("PD_PLAYER_CONTROL");
  std::string word;
  if (path) std::ifstream(path) >> word;
  return word;
}

int EndStatus() {
  const char* status = getenv("PD_PLAYER_STATUS");
  return status ? atoi(status) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  Record(argc, argv, now, OpenDescriptors());
  std::string control = Control();
  if (control == "exit") return EndStatus();
  char* end = nullptr;
  double seconds = strtod(control.c_str(), &end);
  if (!control.empty() && end && *end == '\0' && seconds >= 0 && seconds < 86400) {
    timespec wait{static_cast<time_t>(seconds),
                  static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    nanosleep(&wait, nullptr);
    return EndStatus();
  }
  for (;;) pause();
}
