#include "server/CommandServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server/AVSession.h"

namespace {
// Bounded wait for the network thread.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// A blocking loopback client whose reads give up after two seconds.
class Client {
 public:
  // Port 0 makes the socket only; Connect follows.
  explicit Client(uint16_t port, int receiveBuffer = 0) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (port) Connect(port);
  }
  void Connect(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Exactly n bytes, or what came before the stream ended or went quiet.
  std::string Read(size_t n) {
    std::string got;
    char buf[65536];
    while (got.size() < n) {
      ssize_t r = recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
      if (r <= 0) break;
      got.append(buf, static_cast<size_t>(r));
    }
    return got;
  }
  // True when the server closed the stream (after whatever it still sent).
  bool ReadsEnd() {
    char buf[65536];
    for (int i = 0; i < 10000; ++i) {
      ssize_t r = recv(fd, buf, sizeof buf, 0);
      if (r == 0) return true;
      if (r < 0) return errno == ECONNRESET;
    }
    return false;
  }
  bool connected = false;
  int fd = -1;
};

std::unique_ptr<CommandServer> StartServer() {
  auto server = CommandServer::Start("127.0.0.1", 0);
  if (!server) throw std::runtime_error("server did not start");
  return server;
}

std::vector<nlohmann::json> Drain(CommandQueue& queue) {
  std::vector<nlohmann::json> got;
  while (auto v = queue.Pop()) got.push_back(*v);
  return got;
}
}  // namespace

TEST(CommandServer, QueuesLinesOfOneSegmentInOrder) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(c.connected);
  ASSERT_TRUE(c.Send("{\"cmd\":\"a\"}\r\n{\"cmd\":\"b\"}\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 2; }));
  auto got = Drain(server->Commands());
  EXPECT_EQ(got[0]["cmd"], "a");
  EXPECT_EQ(got[1]["cmd"], "b");
}

TEST(CommandServer, BareNewlineLineWaitsForTheNextCrlf) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(c.Send("{\"n\":1}\n"));
  // A later line on the same connection shows the first one was held, not lost.
  Client probe(server->Port());
  ASSERT_TRUE(probe.Send("{\"n\":0}\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
  EXPECT_EQ((*server->Commands().Pop())["n"], 0);
  ASSERT_TRUE(c.Send("{\"n\":2}\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 2; }));
  auto got = Drain(server->Commands());
  EXPECT_EQ(got[0]["n"], 1);
  EXPECT_EQ(got[1]["n"], 2);
}

TEST(CommandServer, MalformedLineIsDroppedAndReadingGoesOn) {
  auto server = StartServer();
  Client c(server->Port());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(c.Send("{\"cmd\":\r\n\r\n{\"cmd\":\"ok\"}\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ((*server->Commands().Pop())["cmd"], "ok");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST(CommandServer, BroadcastReachesEveryClientWithoutTerminator) {
  auto server = StartServer();
  Client a(server->Port()), b(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  server->Broadcast({{"cmd", "die"}});
  server->Broadcast({{"z", 1}, {"a", "\xc3\xa9"}});
  const std::string want = "{\"cmd\":\"die\"}{\"a\":\"\xc3\xa9\",\"z\":1}";
  EXPECT_EQ(a.Read(want.size()), want);
  EXPECT_EQ(b.Read(want.size()), want);
}

TEST(CommandServer, BroadcastOfInvalidUtf8Throws) {
  auto server = StartServer();
  EXPECT_THROW(server->Broadcast(nlohmann::json("\xff")), nlohmann::json::type_error);
}

TEST(CommandServer, DisconnectedClientIsRemovedAndSkipped) {
  auto server = StartServer();
  Client a(server->Port()), b(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  a.Close();
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  server->Broadcast({{"cmd", "echo"}});
  EXPECT_EQ(b.Read(14), "{\"cmd\":\"echo\"}");
}

TEST(CommandServer, OversizeLineClosesOnlyThatConnection) {
  auto server = StartServer();
  Client big(server->Port()), other(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  testing::internal::CaptureStderr();
  big.Send(std::string(AVSession::kMaxLine + 4096, ' '));
  EXPECT_TRUE(big.ReadsEnd());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  ASSERT_TRUE(other.Send(" {\"cmd\":\"x\"} \r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
}

TEST(CommandServer, LineOfExactlyTheLimitIsQueued) {
  auto server = StartServer();
  Client c(server->Port());
  std::string line = "\"" + std::string(AVSession::kMaxLine - 2, 'x') + "\"";
  ASSERT_TRUE(c.Send(line + "\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
  EXPECT_EQ(server->Commands().Pop()->get<std::string>().size(), AVSession::kMaxLine - 2);
}

TEST(CommandServer, LineOverTheLimitClosesEvenWithItsEnd) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  testing::internal::CaptureStderr();
  std::string line = "\"" + std::string(AVSession::kMaxLine - 1, 'x') + "\"";
  c.Send(line + "\r\n");
  EXPECT_TRUE(c.ReadsEnd());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 0; }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("longer than"), std::string::npos) << err;
  EXPECT_EQ(server->Commands().Size(), 0u);
}

TEST(CommandServer, ClientThatNeverReadsIsClosedWhileOthersAreServed) {
  auto server = StartServer();
  Client stuck(server->Port(), 4096), reader(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  testing::internal::CaptureStderr();
  const std::string chunk(256 * 1024, 'x');
  const nlohmann::json value = chunk;
  const size_t size = value.dump().size();
  // Well past what the kernel buffers plus the outgoing limit hold for the stuck client.
  for (int i = 0; i < 64; ++i) {
    server->Broadcast(value);
    ASSERT_EQ(reader.Read(size).size(), size) << i;
  }
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("fell"), std::string::npos) << err;
  server->Broadcast({{"cmd", "echo"}});
  EXPECT_EQ(reader.Read(14), "{\"cmd\":\"echo\"}");
}

TEST(CommandServer, FailedAcceptIsRetried) {
  auto server = StartServer();
  Client first(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  // Use up every descriptor, so the next accept fails.
  rlimit old{};
  getrlimit(RLIMIT_NOFILE, &old);
  Client late(0);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fflush(stdout);
  int savedOut = dup(1);
  dup2(pipeFds[1], 1);
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(std::max(savedOut, std::max(pipeFds[0], pipeFds[1])) + 1);
  setrlimit(RLIMIT_NOFILE, &low);
  std::vector<int> fillers;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  late.Connect(server->Port());
  std::string printed;
  bool failed = WaitFor([&] {
    char buf[4096];
    ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n > 0) printed.append(buf, static_cast<size_t>(n));
    return printed.find("Error during accepting client connection") != std::string::npos;
  });
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &old);
  fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(pipeFds[0]);
  close(pipeFds[1]);
  ASSERT_TRUE(late.connected);
  ASSERT_TRUE(failed);
  EXPECT_NE(printed.find("system: 24\nToo many open files\n"), std::string::npos) << printed;
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  ASSERT_TRUE(late.Send("{\"cmd\":\"late\"}\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
}

TEST(CommandServer, SocketsAreCloseOnExec) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  int sockets = 0;
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (fd == c.fd || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
    if (addr.ss_family != AF_INET) continue;
    ++sockets;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
  }
  EXPECT_EQ(sockets, 2);
}

TEST(CommandServer, StartFailsWithOneLineWhenThePortIsTaken) {
  auto server = StartServer();
  testing::internal::CaptureStderr();
  auto second = CommandServer::Start("127.0.0.1", server->Port());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(err.find("bind"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

  testing::internal::CaptureStderr();
  EXPECT_EQ(CommandServer::Start("not an address", 0), nullptr);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(CommandServer, StopJoinsAndLeavesClientsClosed) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  server->Stop();
  server.reset();
  EXPECT_TRUE(c.ReadsEnd());
}

TEST(CommandServer, EchoAndKillClientsReachClientsThatStayConnected) {
  auto server = StartServer();
  Client a(server->Port()), b(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  ASSERT_TRUE(a.Send("{\"cmd\":\"killClients\"}\r\n{ \"cmd\" : \"echo\", \"_ts\": 5 }\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 2; }));
  testing::internal::CaptureStdout();
  server->ProcessCommands();
  testing::internal::GetCapturedStdout();
  const std::string want = "{\"cmd\":\"die\"}{\"_ts\":5,\"cmd\":\"echo\"}";
  EXPECT_EQ(a.Read(want.size()), want);
  EXPECT_EQ(b.Read(want.size()), want);
  EXPECT_EQ(server->Sessions().Size(), 2u);
}
