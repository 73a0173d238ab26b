// Remote commands per second through one connection and through 64 at once (setProperty on
// 100 rectangles), while a paced pass loop like the program's drains the queue, updates and
// draws a 1366 x 768 software screen; prints the pass period meanwhile.
#include <SDL.h>
#include <arpa/inet.h>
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

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "server/CommandServer.h"

namespace {
using Steady = std::chrono::steady_clock;

constexpr int kScreenW = 1366, kScreenH = 768;
constexpr int kObjects = 100;
constexpr int kCommands = 200000;
// Lines in flight at once, over all connections, before each waits for its echo; under the
// queue's cap, so nothing is dropped.
constexpr int kInFlight = 8000;
constexpr int kGoal = 20000;
constexpr uint32_t kFramePeriod = 33, kLongestPacedPass = 32, kPassSleep = 5;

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

// Sends `count` setProperty lines in batches, each closed by an echo barrier of its own tag.
// With a rate (commands a second), the batches are spread to keep it.
void Client(int id, int count, int batchSize, int rate, Connection* connection) {
  Steady::time_point start = Steady::now();
  int sent = 0;
  for (int batch = 0; sent < count; ++batch) {
    if (rate > 0)
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * sent / rate));
    std::string lines;
    for (int i = 0; i < batchSize && sent < count; ++i, ++sent)
      lines += "{\"cmd\":\"setProperty\",\"layer\":\"bootscene\",\"name\":\"r" +
               std::to_string(sent % kObjects) + "\",\"property\":\"x\",\"value\":" +
               std::to_string(sent % 1000) + "}\r\n";
    std::string tag = "\"tag\":\"" + std::to_string(id) + "." + std::to_string(batch) + "\"";
    lines += "{\"cmd\":\"echo\"," + tag + "}\r\n";
    connection->Send(lines);
    connection->WaitFor(tag);
  }
}

struct PassStats {
  int passes = 0, renders = 0;
  double longestPass = 0, totalPass = 0, longestRenderGap = 0;
};

// The program's pass: remote commands, scene update, paced render, 5 ms sleep.
PassStats RunPasses(CommandServer& server, const std::atomic<bool>& done) {
  PassStats stats;
  DisplayManager* display = DisplayManager::GetInstance();
  uint32_t nextRender = Clock::Now();
  Steady::time_point lastRender = Steady::now();
  while (!done) {
    Steady::time_point start = Steady::now();
    uint32_t tick = Clock::Now();
    server.ProcessCommands();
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

void Measure(CommandServer& server, int connections, int rate) {
  std::vector<std::unique_ptr<Connection>> links;
  for (int i = 0; i < connections; ++i) links.push_back(std::make_unique<Connection>(server.Port()));
  std::atomic<bool> done{false};
  Steady::time_point start = Steady::now();
  std::vector<std::thread> clients;
  for (int i = 0; i < connections; ++i)
    clients.emplace_back(Client, i, kCommands / connections,
                         rate ? rate / 100 : kInFlight / connections - 1, rate / connections,
                         links[i].get());
  std::thread waiter([&] {
    for (auto& c : clients) c.join();
    done = true;
  });
  PassStats stats = RunPasses(server, done);
  waiter.join();
  double elapsed = Seconds(Steady::now() - start);
  int sent = kCommands / connections * connections;
  fprintf(stderr,
          "%2d connection(s), %s: %d commands in %.2f s = %.0f commands/s; passes %d, mean %.1f ms, "
          "longest %.1f ms; longest gap between renders %.1f ms\n",
          connections, rate ? "paced" : "flat out", sent, elapsed, sent / elapsed, stats.passes,
          1000 * stats.totalPass / stats.passes, 1000 * stats.longestPass,
          1000 * stats.longestRenderGap);
}
}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) return 1;
  // The dispatcher prints every command, as the program does to its log.
  if (!freopen("/dev/null", "w", stdout)) return 1;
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
    c.Send(setup + "{\"cmd\":\"echo\",\"tag\":\"setup\"}\r\n");
    std::atomic<bool> done{false};
    std::thread t([&] {
      c.WaitFor("\"tag\":\"setup\"");
      done = true;
    });
    RunPasses(*server, done);
    t.join();
  }
  fprintf(stderr, "Goal: %d commands/s over one connection, passes within %u ms\n", kGoal,
          kFramePeriod);
  Measure(*server, 1, 0);
  Measure(*server, 64, 0);
  Measure(*server, 1, kGoal);
  server->Stop();
  return 0;
}
