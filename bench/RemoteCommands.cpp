// Remote commands through one connection and through 64 at once (setProperty on 100
// rectangles), sent as fast as the clients can, while a paced pass loop like the program's
// drains the queue, updates and draws a 1366 x 768 software screen. Each round runs the load and
// then, as its reference, the same loop with no client for as long; the render gaps of the two
// give the round's ratio. Prints min / median / max over the rounds, and the memory the command
// queue holds while one client sends 1 MiB lines flat out.
#include <SDL.h>
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/RunLoop.h"
#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "server/AVSession.h"
#include "server/CommandServer.h"

namespace {
using Steady = std::chrono::steady_clock;

constexpr int kScreenW = 1366, kScreenH = 768;
constexpr int kObjects = 100;
constexpr int kCommands = 100000;
constexpr int kRounds = 5;
constexpr int kGoal = 20000;
constexpr double kLongestGapMs = 40;
constexpr uint32_t kFramePeriod = RunLoop::kFramePeriod;
constexpr uint32_t kLongestPacedPass = RunLoop::kLongestPacedPass;
constexpr uint32_t kPassSleep = RunLoop::kPassSleep;
constexpr int kBigLines = 150;
constexpr int kHeldMs = 2000;

// Where the figures go: the program's own lines take standard output.
FILE* report = stderr;

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

class Connection {
 public:
  explicit Connection(uint16_t port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      perror("connect");
      exit(1);
    }
  }
  ~Connection() { close(fd); }
  void Send(const std::string& bytes) const {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) exit(1);
      done += static_cast<size_t>(n);
    }
  }
  // Reads broadcasts until the tag has come by.
  void WaitFor(const std::string& tag) {
    char buf[65536];
    while (seen.find(tag) == std::string::npos) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) exit(1);
      seen.append(buf, static_cast<size_t>(n));
    }
    seen.erase(0, seen.find(tag) + tag.size());
  }

 private:
  int fd;
  std::string seen;
};

std::string SetProperty(int n) {
  return "{\"cmd\":\"setProperty\",\"layer\":\"bootscene\",\"name\":\"r" +
         std::to_string(n % kObjects) +
         "\",\"property\":\"x\",\"value\":" + std::to_string(n % 1000) + "}\r\n";
}

std::string Echo(const std::string& tag) {
  return "{\"cmd\":\"echo\",\"tag\":\"" + tag + "\"}\r\n";
}

// Sends `count` lines as fast as the server takes them, then an echo, and waits for it. With a
// rate (commands a second), the lines go out in 100 slices a second instead.
void Client(const std::string& tag, int count, int rate, Connection* connection) {
  Steady::time_point start = Steady::now();
  const int slice = rate > 0 ? std::max(1, rate / 100) : 1000;
  for (int sent = 0; sent < count;) {
    if (rate > 0)
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * sent / rate));
    std::string lines;
    for (int i = 0; i < slice && sent < count; ++i, ++sent) lines += SetProperty(sent);
    connection->Send(lines);
  }
  connection->Send(Echo(tag));
  connection->WaitFor("\"tag\":\"" + tag + "\"");
}

struct PassStats {
  int passes = 0, renders = 0;
  double longestPass = 0, totalPass = 0, longestRenderGap = 0;
  size_t queueBytes = 0, queueLines = 0, heap = 0;
};

size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The program's pass: remote commands, scene update, paced render, 5 ms sleep. Runs until `done`
// or, with a length, for that long. Sampling the heap takes a few milliseconds of its own.
PassStats RunPasses(CommandServer& server, const std::atomic<bool>& done, double seconds = 0,
                    bool sampleMemory = false) {
  PassStats stats;
  DisplayManager* display = DisplayManager::GetInstance();
  uint32_t nextRender = Clock::Now();
  Steady::time_point began = Steady::now(), lastRender = began;
  while (seconds > 0 ? Seconds(Steady::now() - began) < seconds : !done) {
    Steady::time_point start = Steady::now();
    uint32_t tick = Clock::Now();
    if (sampleMemory) {
      stats.queueBytes = std::max(stats.queueBytes, server.Commands().Bytes());
      stats.queueLines = std::max(stats.queueLines, server.Commands().Size());
      stats.heap = std::max(stats.heap, HeapInUse());
    }
    server.ProcessCommands(RunLoop::CommandBudget(Clock::Now(), nextRender));
    display->Update(tick, false);
    if (Clock::Reached(tick, nextRender)) {
      display->Render();
      uint32_t spent = Clock::Now() - tick;
      if (spent <= kLongestPacedPass) nextRender = tick + kFramePeriod - spent;
      Steady::time_point now = Steady::now();
      if (stats.renders++ > 0)
        stats.longestRenderGap = std::max(stats.longestRenderGap, Seconds(now - lastRender));
      lastRender = now;
    }
    SDL_Delay(kPassSleep);
    double pass = Seconds(Steady::now() - start);
    stats.longestPass = std::max(stats.longestPass, pass);
    stats.totalPass += pass;
    ++stats.passes;
  }
  return stats;
}

struct Round {
  double rate, gapMs, referenceGapMs, meanPassMs;
};

Round LoadedRound(CommandServer& server, int connections, int rate, int round) {
  std::vector<std::unique_ptr<Connection>> links;
  for (int i = 0; i < connections; ++i)
    links.push_back(std::make_unique<Connection>(server.Port()));
  std::atomic<bool> done{false};
  Steady::time_point start = Steady::now();
  std::vector<std::thread> clients;
  for (int i = 0; i < connections; ++i)
    clients.emplace_back(Client, std::to_string(round) + "." + std::to_string(i),
                         kCommands / connections, rate / connections, links[i].get());
  std::thread waiter([&] {
    for (auto& c : clients) c.join();
    done = true;
  });
  PassStats loaded = RunPasses(server, done);
  waiter.join();
  double elapsed = Seconds(Steady::now() - start);
  PassStats idle = RunPasses(server, done, elapsed);
  int sent = kCommands / connections * connections;
  return {sent / elapsed, 1000 * loaded.longestRenderGap, 1000 * idle.longestRenderGap,
          1000 * loaded.totalPass / loaded.passes};
}

struct Spread {
  double min, median, max;
};

template <typename F>
Spread Over(const std::vector<Round>& rounds, F field) {
  std::vector<double> v;
  for (const Round& r : rounds) v.push_back(field(r));
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

void Measure(CommandServer& server, int connections, int rate) {
  std::vector<Round> rounds;
  for (int r = 0; r < kRounds; ++r) rounds.push_back(LoadedRound(server, connections, rate, r));
  Spread speed = Over(rounds, [](const Round& r) { return r.rate; });
  Spread gap = Over(rounds, [](const Round& r) { return r.gapMs; });
  Spread reference = Over(rounds, [](const Round& r) { return r.referenceGapMs; });
  Spread ratio = Over(rounds, [](const Round& r) { return r.gapMs / r.referenceGapMs; });
  Spread pass = Over(rounds, [](const Round& r) { return r.meanPassMs; });
  fprintf(report, "%2d connection(s), %s, %d rounds (min / median / max):\n", connections,
          rate ? "paced" : "flat out", kRounds);
  fprintf(report, "  commands/s %.0f / %.0f / %.0f%s\n", speed.min, speed.median, speed.max,
          rate || speed.min >= kGoal ? "" : "  BELOW GOAL");
  fprintf(report,
          "  longest render gap %.1f / %.1f / %.1f ms%s; idle reference %.1f / %.1f / %.1f ms; "
          "ratio %.2f / %.2f / %.2f\n",
          gap.min, gap.median, gap.max, gap.max <= kLongestGapMs ? "" : "  OVER GOAL",
          reference.min, reference.median, reference.max, ratio.min, ratio.median, ratio.max);
  fprintf(report, "  mean pass %.1f / %.1f / %.1f ms\n", pass.min, pass.median, pass.max);
  fflush(report);
}

// One client sends lines of just under the longest accepted length as fast as it can: first
// while the loop is held (a long pass), then while it runs.
void MeasureBigLines(CommandServer& server) {
  const std::string padding(AVSession::kMaxLine - 64, 'x');
  const std::string line = "{\"cmd\":\"setLevels\",\"pad\":\"" + padding + "\"}\r\n";
  size_t before = HeapInUse();
  Connection link(server.Port());
  std::atomic<bool> done{false};
  Steady::time_point start = Steady::now();
  std::thread client([&] {
    for (int i = 0; i < kBigLines; ++i) link.Send(line);
    link.Send(Echo("big"));
    link.WaitFor("\"tag\":\"big\"");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
  size_t heldLines = server.Commands().Size(), heldBytes = server.Commands().Bytes();
  size_t heldHeap = HeapInUse();
  PassStats stats = RunPasses(server, done, 0, true);
  client.join();
  double elapsed = Seconds(Steady::now() - start);
  constexpr double kMiB = 1024.0 * 1024.0;
  auto above = [before](size_t heap) { return (std::max(heap, before) - before) / kMiB; };
  fprintf(report,
          "%d lines of %.2f MiB flat out (bound %.0f MiB plus one line):\n"
          "  loop held for %d ms: queue %zu lines, %.1f MiB counted; heap %.1f MiB above the "
          "start\n"
          "  loop running: %.1f lines/s; queue at most %zu lines, %.1f MiB counted; heap at most "
          "%.1f MiB above the start; longest pass %.1f ms, longest render gap %.1f ms\n",
          kBigLines, line.size() / kMiB, CommandQueue::kMaxBytes / kMiB, kHeldMs, heldLines,
          heldBytes / kMiB, above(heldHeap), kBigLines / elapsed, stats.queueLines,
          stats.queueBytes / kMiB, above(stats.heap), 1000 * stats.longestPass,
          1000 * stats.longestRenderGap);
  fflush(report);
}
}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) return 1;
  // The dispatcher prints every command, as the program does to its log.
  report = fdopen(dup(1), "w");
  if (!report || !freopen("/dev/null", "w", stdout)) return 1;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_RGBA8888);
  DisplayManager* display = DisplayManager::GetInstance();
  display->SetRenderer(SDL_CreateSoftwareRenderer(surface));
  display->CreateLayer("bootscene", 0);
  auto server = CommandServer::Start("127.0.0.1", 0);
  if (!server) return 1;
  std::string setup;
  for (int i = 0; i < kObjects; ++i)
    setup += "{\"cmd\":\"createRectangle\",\"layer\":\"bootscene\",\"name\":\"r" +
             std::to_string(i) + "\",\"x\":" + std::to_string(i * 13 % kScreenW) +
             ",\"y\":" + std::to_string(i * 7 % kScreenH) +
             ",\"w\":40,\"h\":30,\"renderOrder\":0,\"active\":true,\"color\":[200,50,50,255],"
             "\"border\":2,\"borderColor\":[255,255,255,255]}\r\n";
  {
    Connection c(server->Port());
    c.Send(setup + Echo("setup"));
    std::atomic<bool> done{false};
    std::thread t([&] {
      c.WaitFor("\"tag\":\"setup\"");
      done = true;
    });
    RunPasses(*server, done);
    t.join();
  }
  fprintf(report, "Goal: %d commands/s over one connection, render gaps within %.0f ms\n", kGoal,
          kLongestGapMs);
  Measure(*server, 1, 0);
  Measure(*server, 64, 0);
  Measure(*server, 1, kGoal);
  MeasureBigLines(*server);
  server->Stop();
  return 0;
}
