// Stands in for libgpiod's v1 calls in tests. Preloaded (LD_PRELOAD) into a program, it answers
// for one simulated chip and plays a script of sound-bus bytes on it: for each byte the eight
// data lines take its bits, then the strobe line rises. Every other chip, and every call when
// PD_GPIO_SCRIPT is unset, goes to the real library.
//
// Environment:
//   PD_GPIO_SCRIPT   file of bytes played once the strobe line is requested for rising edges
//   PD_GPIO_FEED     file tailed for further bytes while the program runs (whole lines only)
//   PD_GPIO_STROBE   offset of the strobe line; without it no line ever rises
//   PD_GPIO_PACE_MS  least time between two strobe edges, default 2
//   PD_GPIO_CHIP     path the simulated chip answers to, default /dev/gpiochip0
//   PD_GPIO_LOG      file that gets a line when the stand-in is loaded into a program, and one
//                    per chip open, line request, edge read, release and chip close
// Script and feed: whitespace-separated hexadecimal bytes ("7a", "0x7A"); "+N" holds the next
// byte back N more milliseconds; "#" starts a comment that runs to the end of the line.
//
// The bus waits for its reader: a byte goes on the lines only after the edge of the one before
// has been read, so a reader that falls behind loses nothing. Levels change only when the reader
// waits for or reads an edge, never between its edge read and its level reads.
#include <dlfcn.h>
#include <fcntl.h>
#include <gpiod.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The lines of the board's first chip, and how the bus's data bits are wired to them.
constexpr unsigned kLineCount = 54;
constexpr unsigned kDataLines[8] = {17, 18, 27, 22, 23, 24, 25, 4};
constexpr int64_t kFeedPollNs = 2000000;
constexpr int64_t kForever = INT64_MAX;
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNsPerSecond = 1000000000;

enum class Use { kFree, kInput, kRisingEdge };

struct Settings {
  bool active = false;
  std::string chip = "/dev/gpiochip0";
  std::string script;
  std::string feed;
  std::string log;
  long strobe = -1;
  int64_t paceNs = 2 * kNsPerMs;
};

const Settings& Config() {
  static const Settings* settings = [] {
    auto* s = new Settings();
    const char* script = getenv("PD_GPIO_SCRIPT");
    s->active = script != nullptr;
    if (script) s->script = script;
    if (const char* v = getenv("PD_GPIO_CHIP")) s->chip = v;
    if (const char* v = getenv("PD_GPIO_FEED")) s->feed = v;
    if (const char* v = getenv("PD_GPIO_LOG")) s->log = v;
    if (const char* v = getenv("PD_GPIO_STROBE")) s->strobe = strtol(v, nullptr, 10);
    if (const char* v = getenv("PD_GPIO_PACE_MS")) s->paceNs = strtoll(v, nullptr, 10) * kNsPerMs;
    return s;
  }();
  return *settings;
}

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * kNsPerSecond + t.tv_nsec;
}

void SleepUntil(int64_t ns) {
  timespec t{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

int64_t DeadlineAfter(const timespec* timeout, int64_t now) {
  if (!timeout) return kForever;
  if (timeout->tv_sec >= (kForever - now) / kNsPerSecond - 1) return kForever;
  return now + timeout->tv_sec * kNsPerSecond + timeout->tv_nsec;
}

// One byte still to be put on the bus: not before it was known, and held back a while.
struct Step {
  uint8_t byte;
  int64_t knownNs;
  int64_t holdNs;
};

}  // namespace

struct gpiod_line {
  gpiod_chip* chip;
  unsigned offset;
};

struct gpiod_chip {
  gpiod_line lines[kLineCount];
};

namespace {

// The simulated bus and chip state, shared by every handle on the chip; all under one lock.
class Bus {
 public:
  static Bus& Get() {
    static Bus* bus = new Bus();
    return *bus;
  }
  // Tells the log which program the stand-in went into, so that a run can show it was there.
  void Announce(const char* program);

  std::mutex lock;

  gpiod_chip* Open(const char* path);
  void Close(gpiod_chip* chip);
  bool Holds(const gpiod_chip* chip) const;
  bool Holds(const gpiod_line* line) const;
  int Request(gpiod_line* line, const char* consumer, Use use);
  void Release(gpiod_line* line);
  int Value(const gpiod_line* line) const;
  bool Requested(const gpiod_line* line, Use use) const {
    return owner[line->offset] == line && uses[line->offset] == use;
  }
  // Waits for an edge on the line until the deadline: 1 edge, 0 none, -1 not an event line.
  int WaitEdge(std::unique_lock<std::mutex>& held, const gpiod_line* line, int64_t deadline);
  void TakeEdge(gpiod_line_event* event);

 private:
  void Load();
  void Parse(const std::string& text, int64_t knownNs, const std::string& source);
  void ReadFeed(int64_t now);
  bool IsStrobe(const gpiod_line* line) const {
    return static_cast<long>(line->offset) == Config().strobe;
  }
  void Advance(int64_t now);
  int64_t NextWake(int64_t now) const;
  void OpenLog();
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool loaded = false;
  std::vector<gpiod_chip*> chips;
  gpiod_line* owner[kLineCount] = {};
  Use uses[kLineCount] = {};
  std::deque<Step> steps;
  int64_t holdNs = 0;  // from a "+N" whose byte has not come yet
  bool playing = false;
  uint8_t levels = 0;
  bool edge = false;
  int64_t edgeNs = 0;
  int64_t nextNs = 0;
  unsigned played = 0;
  int feedFd = -1;
  std::string feedTail;
  int logFd = -1;
};

void Bus::Announce(const char* program) {
  OpenLog();
  Log("load %s", program);
}

void Bus::OpenLog() {
  const std::string& path = Config().log;
  if (logFd < 0 && !path.empty())
    logFd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void Bus::Log(const char* format, ...) {
  if (logFd < 0) return;
  char line[256];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (n < 0) return;
  n = std::min(n, static_cast<int>(sizeof line) - 2);
  line[n++] = '\n';
  ssize_t written = write(logFd, line, static_cast<size_t>(n));
  (void)written;
}

void Bus::Parse(const std::string& text, int64_t knownNs, const std::string& source) {
  size_t at = 0;
  while (at < text.size()) {
    if (isspace(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    if (text[at] == '#') {
      at = text.find('\n', at);
      if (at == std::string::npos) return;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !isspace(static_cast<unsigned char>(text[end])) &&
           text[end] != '#')
      ++end;
    std::string token = text.substr(at, end - at);
    at = end;
    const bool hold = token[0] == '+';
    std::string digits = hold ? token.substr(1) : token;
    if (!hold && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
      digits = digits.substr(2);
    const char* allowed = hold ? "0123456789" : "0123456789abcdefABCDEF";
    if (digits.empty() || digits.size() > (hold ? 9u : 2u) ||
        digits.find_first_not_of(allowed) != std::string::npos) {
      fprintf(stderr, "GPIO stand-in: \"%s\" in %s is neither a byte nor a hold, skipped\n",
              token.c_str(), source.c_str());
      continue;
    }
    const long value = strtol(digits.c_str(), nullptr, hold ? 10 : 16);
    if (hold) {
      holdNs += value * kNsPerMs;
      continue;
    }
    steps.push_back({static_cast<uint8_t>(value), knownNs, holdNs});
    holdNs = 0;
  }
}

void Bus::Load() {
  if (loaded) return;
  loaded = true;
  const Settings& config = Config();
  OpenLog();
  int fd = open(config.script.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fprintf(stderr, "GPIO stand-in: could not read the script %s (%s)\n", config.script.c_str(),
            strerror(errno));
    return;
  }
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  close(fd);
  Parse(text, 0, config.script);
}

void Bus::ReadFeed(int64_t now) {
  const std::string& path = Config().feed;
  if (path.empty()) return;
  if (feedFd < 0) feedFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (feedFd < 0) return;
  char chunk[4096];
  for (ssize_t n; (n = read(feedFd, chunk, sizeof chunk)) > 0;) feedTail.append(chunk, n);
  size_t end = feedTail.rfind('\n');
  if (end == std::string::npos) return;
  std::string lines = feedTail.substr(0, end + 1);
  feedTail.erase(0, end + 1);
  Parse(lines, now, path);
}

gpiod_chip* Bus::Open(const char* path) {
  Load();
  auto* chip = new gpiod_chip();
  for (unsigned offset = 0; offset < kLineCount; ++offset) chip->lines[offset] = {chip, offset};
  chips.push_back(chip);
  Log("open %s", path);
  return chip;
}

void Bus::Close(gpiod_chip* chip) {
  for (gpiod_line& line : chip->lines) Release(&line);
  chips.erase(std::find(chips.begin(), chips.end(), chip));
  delete chip;
  Log("close");
}

bool Bus::Holds(const gpiod_chip* chip) const {
  return std::find(chips.begin(), chips.end(), chip) != chips.end();
}

bool Bus::Holds(const gpiod_line* line) const {
  std::less<const gpiod_line*> before;
  for (const gpiod_chip* chip : chips)
    if (!before(line, chip->lines) && before(line, chip->lines + kLineCount)) return true;
  return false;
}

int Bus::Request(gpiod_line* line, const char* consumer, Use use) {
  const char* kind = use == Use::kInput ? "input" : "rising";
  if (owner[line->offset]) {
    Log("request %s %u busy", kind, line->offset);
    errno = EBUSY;
    return -1;
  }
  owner[line->offset] = line;
  uses[line->offset] = use;
  Log("request %s %u %s", kind, line->offset, consumer ? consumer : "");
  if (use == Use::kRisingEdge && IsStrobe(line) && !playing) {
    playing = true;
    nextNs = NowNs() + Config().paceNs;
  }
  return 0;
}

void Bus::Release(gpiod_line* line) {
  if (owner[line->offset] != line) return;
  owner[line->offset] = nullptr;
  uses[line->offset] = Use::kFree;
  Log("release %u", line->offset);
}

int Bus::Value(const gpiod_line* line) const {
  if (owner[line->offset] != line) {
    errno = EPERM;
    return -1;
  }
  if (IsStrobe(line)) return edge ? 1 : 0;
  for (unsigned bit = 0; bit < 8; ++bit)
    if (kDataLines[bit] == line->offset) return (levels >> bit) & 1;
  return 0;
}

void Bus::Advance(int64_t now) {
  ReadFeed(now);
  if (!playing || edge || steps.empty()) return;
  const Step& next = steps.front();
  const int64_t due = std::max(nextNs, next.knownNs) + next.holdNs;
  if (now < due) return;
  levels = next.byte;
  edge = true;
  edgeNs = due;
  steps.pop_front();
}

int64_t Bus::NextWake(int64_t now) const {
  int64_t wake = Config().feed.empty() ? kForever : now + kFeedPollNs;
  if (playing && !edge && !steps.empty()) {
    const Step& next = steps.front();
    wake = std::min(wake, std::max(nextNs, next.knownNs) + next.holdNs);
  }
  return wake;
}

int Bus::WaitEdge(std::unique_lock<std::mutex>& held, const gpiod_line* line, int64_t deadline) {
  for (;;) {
    if (!Requested(line, Use::kRisingEdge)) {
      errno = EPERM;
      return -1;
    }
    const int64_t now = NowNs();
    if (IsStrobe(line)) {
      Advance(now);
      if (edge) return 1;
    }
    if (now >= deadline) return 0;
    const int64_t wake = std::min(deadline, IsStrobe(line) ? NextWake(now) : kForever);
    held.unlock();
    SleepUntil(wake);
    held.lock();
  }
}

void Bus::TakeEdge(gpiod_line_event* event) {
  edge = false;
  nextNs = std::max(edgeNs + Config().paceNs, NowNs());
  event->ts = {static_cast<time_t>(edgeNs / kNsPerSecond),
               static_cast<long>(edgeNs % kNsPerSecond)};
  event->event_type = GPIOD_LINE_EVENT_RISING_EDGE;
  Log("read %u %02x", played++, levels);
}

__attribute__((constructor)) void AnnounceLoad() {
  if (!Config().active) return;
  Bus& bus = Bus::Get();
  std::lock_guard<std::mutex> held(bus.lock);
  bus.Announce(program_invocation_short_name);
}

// The real library's function of this name, or null when it is not loaded.
template <typename Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

template <typename Fn>
bool Missing(Fn real) {
  if (!real) errno = ENOSYS;
  return !real;
}

int RequestLine(gpiod_line* line, const char* consumer, Use use,
                int (*real)(gpiod_line*, const char*)) {
  Bus& bus = Bus::Get();
  {
    std::lock_guard<std::mutex> held(bus.lock);
    if (bus.Holds(line)) return bus.Request(line, consumer, use);
  }
  return Missing(real) ? -1 : real(line, consumer);
}

}  // namespace

extern "C" {

gpiod_chip* gpiod_chip_open(const char* path) {
  if (Config().active && path && Config().chip == path) {
    Bus& bus = Bus::Get();
    std::lock_guard<std::mutex> held(bus.lock);
    return bus.Open(path);
  }
  static auto real = Real<decltype(&gpiod_chip_open)>("gpiod_chip_open");
  return Missing(real) ? nullptr : real(path);
}

void gpiod_chip_close(gpiod_chip* chip) {
  Bus& bus = Bus::Get();
  {
    std::lock_guard<std::mutex> held(bus.lock);
    if (bus.Holds(chip)) return bus.Close(chip);
  }
  static auto real = Real<decltype(&gpiod_chip_close)>("gpiod_chip_close");
  if (!Missing(real)) real(chip);
}

unsigned int gpiod_chip_num_lines(gpiod_chip* chip) {
  Bus& bus = Bus::Get();
  {
    std::lock_guard<std::mutex> held(bus.lock);
    if (bus.Holds(chip)) return kLineCount;
  }
  static auto real = Real<decltype(&gpiod_chip_num_lines)>("gpiod_chip_num_lines");
  return Missing(real) ? 0 : real(chip);
}

gpiod_line* gpiod_chip_get_line(gpiod_chip* chip, unsigned int offset) {
  Bus& bus = Bus::Get();
  {
    std::lock_guard<std::mutex> held(bus.lock);
    if (bus.Holds(chip)) {
      if (offset < kLineCount) return &chip->lines[offset];
      errno = EINVAL;
      return nullptr;
    }
  }
  static auto real = Real<decltype(&gpiod_chip_get_line)>("gpiod_chip_get_line");
  return Missing(real) ? nullptr : real(chip, offset);
}

unsigned int gpiod_line_offset(gpiod_line* line) {
  Bus& bus = Bus::Get();
  {
    std::lock_guard<std::mutex> held(bus.lock);
    if (bus.Holds(line)) return line->offset;
  }
  static auto real = Real<decltype(&gpiod_line_offset)>("gpiod_line_offset");
  return Missing(real) ? 0 : real(line);
}

int gpiod_line_request_input(gpiod_line* line, const char* consumer) {
  static auto real = Real<decltype(&gpiod_line_request_input)>("gpiod_line_request_input");
  return RequestLine(line, consumer, Use::kInput, real);
}

int gpiod_line_request_rising_edge_events(gpiod_line* line, const char* consumer) {
  static auto real = Real<decltype(&gpiod_line_request_rising_edge_events)>(
      "gpiod_line_request_rising_edge_events");
  return RequestLine(line, consumer, Use::kRisingEdge, real);
}

void gpiod_line_release(gpiod_line* line) {
  Bus& bus = Bus::Get();
  {
    std::lock_guard<std::mutex> held(bus.lock);
    if (bus.Holds(line)) return bus.Release(line);
  }
  static auto real = Real<decltype(&gpiod_line_release)>("gpiod_line_release");
  if (!Missing(real)) real(line);
}

int gpiod_line_get_value(gpiod_line* line) {
  Bus& bus = Bus::Get();
  {
    std::lock_guard<std::mutex> held(bus.lock);
    if (bus.Holds(line)) return bus.Value(line);
  }
  static auto real = Real<decltype(&gpiod_line_get_value)>("gpiod_line_get_value");
  return Missing(real) ? -1 : real(line);
}

int gpiod_line_event_wait(gpiod_line* line, const timespec* timeout) {
  Bus& bus = Bus::Get();
  {
    std::unique_lock<std::mutex> held(bus.lock);
    if (bus.Holds(line)) return bus.WaitEdge(held, line, DeadlineAfter(timeout, NowNs()));
  }
  static auto real = Real<decltype(&gpiod_line_event_wait)>("gpiod_line_event_wait");
  return Missing(real) ? -1 : real(line, timeout);
}

int gpiod_line_event_read(gpiod_line* line, gpiod_line_event* event) {
  Bus& bus = Bus::Get();
  {
    std::unique_lock<std::mutex> held(bus.lock);
    if (bus.Holds(line)) {
      // As on a real chip, a read with no edge queued blocks until one comes.
      if (bus.WaitEdge(held, line, kForever) < 0) return -1;
      bus.TakeEdge(event);
      return 0;
    }
  }
  static auto real = Real<decltype(&gpiod_line_event_read)>("gpiod_line_event_read");
  return Missing(real) ? -1 : real(line, event);
}

}  // extern "C"
