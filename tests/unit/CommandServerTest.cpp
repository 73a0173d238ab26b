/*
 * Runs a real server on loopback and talks to it through plain blocking sockets. Lines travel from
 * a Client to the server's network thread, which queues them; the test then pops them or calls
 * ProcessCommands, and broadcasts come back on the same connections. Since the network thread
 * works on its own, tests wait with WaitFor until a session or command count is reached before
 * they go on. Client, server and their descriptors share one process, which the tests on
 * descriptor limits and unread bytes make use of.
 */
#include "server/CommandServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "server/AVSession.h"
#include "server/RemoteLog.h"

namespace {
// Bounded wait for the network thread.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  // ms counts the polls. Each sleeps for at least a millisecond, so the real wait can be longer,
  // and the condition gets one last look at the end.
  for (int i = 0; i < ms; ++i) {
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
    // The buffer size has to be set before connecting, because TCP settles its window scaling in
    // the handshake.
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
    // Marks the descriptor as gone, so that the destructor cannot close a number that has been
    // given to another file since.
    fd = -1;
  }
  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a
      // closed connection into an error instead of a SIGPIPE that would end the test program.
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
      // Linux resets a connection that is closed with unread data, so a reset counts as closed
      // too. A read that timed out is also negative but returns false.
      if (r < 0) return errno == ECONNRESET;
    }
    return false;
  }
  bool connected = false;
  int fd = -1;
};

// The server's end of a client's connection, found among this process's descriptors.
int ServerEnd(const Client& client) {
  sockaddr_in mine{};
  socklen_t len = sizeof mine;
  getsockname(client.fd, reinterpret_cast<sockaddr*>(&mine), &len);
  // The server's socket has the client's local address as its peer. getpeername fails for
  // descriptors that are not connected sockets, which skips them.
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in peer{};
    len = sizeof peer;
    if (fd == client.fd || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
      continue;
    if (peer.sin_family == AF_INET && peer.sin_port == mine.sin_port &&
        peer.sin_addr.s_addr == mine.sin_addr.s_addr)
      return fd;
  }
  return -1;
}

std::unique_ptr<CommandServer> StartServer() {
  // Port 0 lets the system choose a free port, which Port then reports.
  auto server = CommandServer::Start("127.0.0.1", 0);
  if (!server) throw std::runtime_error("server did not start");
  return server;
}

std::vector<nlohmann::json> Drain(CommandQueue& queue) {
  std::vector<nlohmann::json> got;
  while (auto v = queue.Pop()) got.push_back(v->value);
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
  EXPECT_EQ(server->Commands().Pop()->value["n"], 0);
  ASSERT_TRUE(c.Send("{\"n\":2}\r\n"));
  // The one CRLF releases both lines: the text held since the bare newline and the one just sent,
  // as two separate commands.
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 2; }));
  auto got = Drain(server->Commands());
  EXPECT_EQ(got[0]["n"], 1);
  EXPECT_EQ(got[1]["n"], 2);
}

TEST(CommandServer, MalformedLineIsDroppedAndReadingGoesOn) {
  auto server = StartServer();
  Client c(server->Port());
  testing::internal::CaptureStderr();
  // Three lines arrive: broken JSON, an empty one and a good one. The first two account for the
  // two messages expected below.
  ASSERT_TRUE(c.Send("{\"cmd\":\r\n\r\n{\"cmd\":\"ok\"}\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(server->Commands().Pop()->value["cmd"], "ok");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST(CommandServer, BroadcastReachesEveryClientWithoutTerminator) {
  auto server = StartServer();
  Client a(server->Port()), b(server->Port());
  // A connect succeeds as soon as the kernel has queued the connection, before the server accepts
  // it. Without this wait the broadcast could miss a client.
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  server->Broadcast({{"cmd", "die"}});
  server->Broadcast({{"z", 1}, {"a", "\xc3\xa9"}});
  // The messages follow each other with nothing between them. Keys are sorted, and the accented
  // letter is sent as its UTF-8 bytes, not as an escape.
  const std::string want = "{\"cmd\":\"die\"}{\"a\":\"\xc3\xa9\",\"z\":1}";
  EXPECT_EQ(a.Read(want.size()), want);
  EXPECT_EQ(b.Read(want.size()), want);
}

TEST(CommandServer, BroadcastOfInvalidUtf8Throws) {
  auto server = StartServer();
  // Turning the value into text fails, and the exception reaches the caller of Broadcast rather
  // than the network thread.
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
  // No line end is sent, so the server has to act on length alone. The result of Send is ignored
  // because the connection may be closed midway.
  big.Send(std::string(AVSession::kMaxLine + 4096, ' '));
  EXPECT_TRUE(big.ReadsEnd());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // Blanks around a command are accepted, and this connection is untouched by the other's end.
  ASSERT_TRUE(other.Send(" {\"cmd\":\"x\"} \r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
}

TEST(CommandServer, LineOfExactlyTheLimitIsQueued) {
  auto server = StartServer();
  Client c(server->Port());
  // The two quotes count towards the line, the CRLF does not: kMaxLine - 2 letters make a line of
  // exactly kMaxLine.
  std::string line = "\"" + std::string(AVSession::kMaxLine - 2, 'x') + "\"";
  ASSERT_TRUE(c.Send(line + "\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 1; }));
  EXPECT_EQ(server->Commands().Pop()->value.get<std::string>().size(), AVSession::kMaxLine - 2);
}

TEST(CommandServer, LineOverTheLimitClosesEvenWithItsEnd) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  testing::internal::CaptureStderr();
  // One letter more than in the test above makes the line one byte too long, even though its end
  // arrives with it.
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
  // A small receive buffer makes the unread data pile up on the server's side sooner.
  Client stuck(server->Port(), 4096), reader(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  testing::internal::CaptureStderr();
  const std::string chunk(256 * 1024, 'x');
  const nlohmann::json value = chunk;
  const size_t size = value.dump().size();
  // Well past what the kernel buffers plus the outgoing limit hold for the stuck client.
  for (int i = 0; i < 64; ++i) {
    server->Broadcast(value);
    // Reading each broadcast at once keeps this client's backlog short, so only the stuck one
    // reaches the limit. The 64 rounds add up to about 16 MiB.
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
  // The socket is made while descriptors are still available; connecting later needs no new one.
  Client late(0);
  // Line buffering passes each printed line on to the pipe at once instead of when a buffer fills.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fflush(stdout);
  // Standard output goes to a pipe by hand, so that the test can read it while the server is still
  // running and no descriptor can be opened. Reading without blocking keeps the polling below from
  // hanging.
  int savedOut = dup(1);
  dup2(pipeFds[1], 1);
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  rlimit low = old;
  // The limit is one above the highest descriptor used here. Those already open keep working, and
  // few fillers are needed to use up the gaps below it.
  low.rlim_cur = static_cast<rlim_t>(std::max(savedOut, std::max(pipeFds[0], pipeFds[1])) + 1);
  setrlimit(RLIMIT_NOFILE, &low);
  std::vector<int> fillers;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  // The kernel completes this connection by itself and holds it while accept fails for want of a
  // descriptor.
  late.Connect(server->Port());
  std::string printed;
  bool failed = WaitFor([&] {
    char buf[4096];
    ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n > 0) printed.append(buf, static_cast<size_t>(n));
    // The report is three lines; the server thread may still be writing the last two.
    size_t at = printed.find("Error during accepting client connection\n");
    if (at == std::string::npos) return false;
    return std::count(printed.begin() + static_cast<std::ptrdiff_t>(at), printed.end(), '\n') >= 3;
  });
  // Everything is put back before the first ASSERT, which would otherwise return with the limit
  // lowered and standard output still going to the pipe.
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &old);
  fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(pipeFds[0]);
  close(pipeFds[1]);
  ASSERT_TRUE(late.connected);
  ASSERT_TRUE(failed);
  // 24 is EMFILE on Linux.
  EXPECT_NE(printed.find("system: 24\nToo many open files\n"), std::string::npos) << printed;
  // The waiting connection is taken up once descriptors are free, without the client connecting
  // again.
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
    // getsockname sorts out descriptors that are not sockets, and the client's own is skipped.
    if (fd == c.fd || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
    if (addr.ss_family != AF_INET) continue;
    ++sockets;
    // With this flag a program started by the process does not inherit the socket and so cannot
    // hold the port or a connection open.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
  }
  // The listening socket and the one accepted connection.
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
  // Here the address itself cannot be used, and the failure takes the same form: null and one
  // line.
  EXPECT_EQ(CommandServer::Start("not an address", 0), nullptr);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(CommandServer, StopJoinsAndLeavesClientsClosed) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  server->Stop();
  // The server is destroyed after an explicit Stop, so the two must work one after the other.
  server.reset();
  EXPECT_TRUE(c.ReadsEnd());
}

TEST(CommandServer, EchoAndKillClientsReachClientsThatStayConnected) {
  auto server = StartServer();
  Client a(server->Port()), b(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  // The second command has extra blanks and its keys out of order. The broadcast is written anew
  // from the parsed value, so it comes back compact and sorted.
  ASSERT_TRUE(a.Send("{\"cmd\":\"killClients\"}\r\n{ \"cmd\" : \"echo\", \"_ts\": 5 }\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 2; }));
  testing::internal::CaptureStdout();
  server->ProcessCommands();
  testing::internal::GetCapturedStdout();
  const std::string want = "{\"cmd\":\"die\"}{\"_ts\":5,\"cmd\":\"echo\"}";
  EXPECT_EQ(a.Read(want.size()), want);
  EXPECT_EQ(b.Read(want.size()), want);
  // killClients only sends the message; closing the connection is left to the clients.
  EXPECT_EQ(server->Sessions().Size(), 2u);
}

TEST(CommandServer, BroadcastsOfOnePassGoOutAtOnce) {
  auto server = StartServer();
  Client c(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  int fd = ServerEnd(c);
  ASSERT_GE(fd, 0);
  int noDelay = 0;
  socklen_t len = sizeof noDelay;
  // The option is read from the server's end, since it governs how that side sends.
  ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
  EXPECT_NE(noDelay, 0);

  // Each round answers a client's line with two broadcasts, as a pass runs commands. Held
  // back, the second would wait for the client's delayed acknowledgement of the first.
  constexpr int kRounds = 50;
  auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_TRUE(c.Send("{\"cmd\":\"echo\"}\r\n"));
    // The condition pops the command itself, so each round starts with an empty queue.
    ASSERT_TRUE(WaitFor([&] { return server->Commands().Pop().has_value(); }));
    server->Broadcast({{"n", i}});
    server->Broadcast({{"m", i}});
    const std::string want = nlohmann::json({{"n", i}}).dump() + nlohmann::json({{"m", i}}).dump();
    ASSERT_EQ(c.Read(want.size()), want);
  }
  // The bound is 1 second for the 50 rounds, half of the 2 seconds that held-back pairs would
  // take.
  auto took = std::chrono::steady_clock::now() - began;
  // Each held-back pair costs at least 40 ms; prompt ones a millisecond or two.
  EXPECT_LT(took, std::chrono::milliseconds(20 * kRounds));
}

// Clients send far more than the queue and the kernel's buffers hold. Once the queue is full
// the sessions stop reading (bytes wait unread at the server and the senders block), and each
// drain below half lets them go on in turn, until every line has come through in its client's
// order.
TEST(CommandServer, FullQueueStopsReadingAndResumesWithNothingLost) {
  // Each case sends 20 MB or more. Short lines mean many commands with few bytes each, long lines
  // the reverse, and two clients show how resuming is shared out.
  struct {
    const char* what;
    size_t lineBytes;
    int lines;
    int clients;
  } cases[] = {
      {"short lines", 200, 100000, 1},
      {"long lines", 512 * 1024, 48, 1},
      {"two clients", 200, 60000, 2},
  };
  for (const auto& c : cases) {
    auto server = StartServer();
    std::vector<std::unique_ptr<Client>> clients;
    for (int k = 0; k < c.clients; ++k) clients.push_back(std::make_unique<Client>(server->Port()));
    ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == clients.size(); }));
    std::vector<int> ends;
    for (auto& client : clients) ends.push_back(ServerEnd(*client));

    // Written by the sender threads while the test thread reads them.
    std::vector<std::atomic<size_t>> sent(clients.size());
    std::vector<std::thread> senders;
    for (size_t k = 0; k < clients.size(); ++k) {
      senders.emplace_back([&, k] {
        std::string bytes;
        for (int n = 0; n < c.lines; ++n) {
          std::string line = "{\"c\":" + std::to_string(k) + ",\"n\":" + std::to_string(n) +
                             ",\"p\":\"";
          // The closing quote, the brace and the CRLF are the 4 bytes taken off, so every line has
          // exactly lineBytes bytes whatever its number.
          line += std::string(c.lineBytes - line.size() - 4, 'x') + "\"}\r\n";
          bytes += line;
        }
        constexpr size_t kPiece = 256 * 1024;
        for (size_t done = 0; done < bytes.size(); done += kPiece) {
          if (!clients[k]->Send(bytes.substr(done, kPiece))) return;
          // Counted only after the whole piece has been sent, so a piece on which the sender is
          // blocked is not in the sum yet.
          sent[k] += std::min(kPiece, bytes.size() - done);
        }
      });
    }

    // On an early return too: closed sockets end the senders' blocking sends.
    struct Joiner {
      std::vector<std::unique_ptr<Client>>& clients;
      std::vector<std::thread>& threads;
      ~Joiner() {
        // The shutdown must come before the join, because a sender blocked on a full socket would
        // never finish. The joiner is declared after the clients and threads and so runs before
        // they are destroyed; destroying a thread that was not joined would end the program.
        for (auto& client : clients) shutdown(client->fd, SHUT_RDWR);
        for (auto& t : threads) t.join();
      }
    } joiner{clients, senders};

    // What the server has taken from the sockets: sent, less what still waits on either side.
    auto taken = [&] {
      size_t total = 0;
      for (size_t k = 0; k < clients.size(); ++k) {
        int unsent = 0, unread = 0;
        ioctl(clients[k]->fd, SIOCOUTQ, &unsent);
        ioctl(ends[k], FIONREAD, &unread);
        // The bytes still waiting can exceed what is counted as sent while a piece is under way.
        // The minimum keeps the unsigned difference from wrapping round.
        total += sent[k] - std::min(sent[k].load(), static_cast<size_t>(unsent + unread));
      }
      return total;
    };
    auto stalled = [&] {
      // Every session must have bytes left unread; a single one still emptying its socket means
      // that reading has not stopped.
      for (int end : ends) {
        int unread = 0;
        ioctl(end, FIONREAD, &unread);
        if (unread == 0) return false;
      }
      return !server->Commands().Accepting();
    };
    // Allowance for each session's bytes that were taken from the socket but are not in the queue
    // yet. For two clients with 200-byte lines this comes to 262544 bytes.
    const size_t perSession = 128 * 1024 + c.lineBytes;
    ASSERT_TRUE(WaitFor([&] {
      return stalled() &&
             taken() <= server->Commands().Size() * c.lineBytes + clients.size() * perSession;
    }, 20000)) << c.what << ": taken " << taken() << " with " << server->Commands().Size()
               << " queued";
    EXPECT_LE(server->Commands().Size(), CommandQueue::kMaxCommands + 1) << c.what;
    // One value may cross the bound before reading stops, plus a little for how its memory is
    // counted.
    EXPECT_LE(server->Commands().Bytes(), CommandQueue::kMaxBytes + c.lineBytes + 1024) << c.what;

    std::vector<int> next(clients.size(), 0);
    // How far the slowest client had come when the first one was through: stalled sessions
    // take turns.
    int behind = -1;
    size_t got = 0, deepest = 0;
    const size_t total = static_cast<size_t>(c.lines) * clients.size();
    while (got < total) {
      deepest = std::max(deepest, server->Commands().Size());
      auto command = server->Commands().Pop();
      if (!command) {
        // An empty queue is normal for a moment while sessions resume. If nothing comes within the
        // long wait, a session was never woken.
        ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() > 0; }, 20000))
            << c.what << ": stuck after " << got;
        continue;
      }
      size_t k = command->value["c"];
      ASSERT_LT(k, clients.size());
      // Lines of different clients may mix freely, but those of one client must arrive without a
      // gap or a swap.
      ASSERT_EQ(command->value["n"], next[k]) << c.what;
      ++next[k];
      ++got;
      if (next[k] == c.lines && behind < 0) behind = *std::min_element(next.begin(), next.end());
    }
    // With two clients of 60000 lines the slower one must have at least 30000 through when the
    // first finishes. With one client this holds by itself.
    EXPECT_GE(behind, c.lines / 2) << c.what;
    EXPECT_LE(deepest, CommandQueue::kMaxCommands + 1) << c.what;
    EXPECT_EQ(server->Commands().Size(), 0u) << c.what;
  }
}

// Connections past the limit are closed at once, with one line for each run of them; a place
// that comes free takes the next client, and the next run of refusals gets its line again.
TEST(CommandServer, ConnectionsPastTheLimitAreClosedWithOneLineEachTime) {
  auto server = StartServer();
  std::vector<std::unique_ptr<Client>> clients;
  for (size_t i = 0; i < CommandServer::kMaxSessions; ++i)
    clients.push_back(std::make_unique<Client>(server->Port()));
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == CommandServer::kMaxSessions; }));
  auto refused = [&](int count) {
    for (int i = 0; i < count; ++i) {
      Client extra(server->Port());
      // Each extra client connects at first, because the kernel accepts for the server, and then
      // finds its stream closed.
      if (!extra.connected || !extra.ReadsEnd()) return false;
    }
    return true;
  };
  auto lines = [](const std::string& err) {
    return std::count(err.begin(), err.end(), '\n');
  };

  testing::internal::CaptureStderr();
  EXPECT_TRUE(refused(3));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines(err), 1) << err;
  EXPECT_NE(err.find("refused"), std::string::npos) << err;
  EXPECT_EQ(server->Sessions().Size(), CommandServer::kMaxSessions);

  clients.front()->Close();
  // The server must have noticed the free place before the next client comes, or that one would be
  // refused as well.
  ASSERT_TRUE(
      WaitFor([&] { return server->Sessions().Size() == CommandServer::kMaxSessions - 1; }));
  testing::internal::CaptureStderr();
  Client late(server->Port());
  // Letting this client in ends the first run of refusals, so the two that follow count as a new
  // run with a line of its own.
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == CommandServer::kMaxSessions; }));
  EXPECT_TRUE(refused(2));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines(err), 1) << err;

  // The clients that got in are served as before.
  ASSERT_TRUE(late.Send("{\"cmd\":\"late\"}\r\n"));
  ASSERT_TRUE(clients.back()->Send("{\"cmd\":\"last\"}\r\n"));
  ASSERT_TRUE(WaitFor([&] { return server->Commands().Size() == 2; }));
}

// Per connection: the first lines of bad input are shown, the rest counted and summed up once
// a minute (on the program's clock) and when the connection ends; reading goes on throughout.
TEST(CommandServer, BadLinesAreShownUpToALimitThenCountedPerConnection) {
  // A fixed time on the program's clock, so the minute passes only where the test advances it.
  Clock::Set(50000);
  auto server = StartServer();
  Client a(server->Port()), b(server->Port());
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 2; }));
  auto garbage = [](int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += "garbage \x01\xff " + std::to_string(i) + "\r\n";
    return bytes;
  };
  // A good line behind the garbage shows that everything before it has been read.
  auto sendAndWait = [&](Client& client, const std::string& bytes, size_t queued = 0) {
    size_t before = server->Commands().Size();
    // Garbage never reaches the queue, so the good line raises its size by one. queued adds the
    // lines that are valid JSON and therefore do get in.
    return client.Send(bytes + "{\"cmd\":\"good\"}\r\n") &&
           WaitFor([&] { return server->Commands().Size() == before + queued + 1; });
  };
  auto count = [](const std::string& err, const std::string& what) {
    int n = 0;
    for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
    return n;
  };

  testing::internal::CaptureStderr();
  ASSERT_TRUE(sendAndWait(a, garbage(RemoteLog::kShown + 5)));
  ASSERT_TRUE(sendAndWait(b, garbage(3)));
  // Valid JSON that is no command counts against the same limit when it runs.
  ASSERT_TRUE(sendAndWait(a, "1\r\n2\r\n", 2));
  testing::internal::CaptureStdout();
  // The bare numbers were queued without complaint and are counted as bad only now, against the
  // connection they came from.
  server->ProcessCommands();
  testing::internal::GetCapturedStdout();
  // One millisecond short of the period, so the bad line that follows must not bring out the
  // summary.
  Clock::Advance(RemoteLog::kSummaryPeriod - 1);
  ASSERT_TRUE(sendAndWait(a, garbage(1)));
  std::string err = testing::internal::GetCapturedStderr();
  // From a the first kShown lines are shown and 5 are held back; b has its own limit and shows all
  // 3.
  EXPECT_EQ(count(err, "malformed"), RemoteLog::kShown + 3) << err;
  EXPECT_EQ(count(err, "more bad lines"), 0) << err;
  // The control byte and the invalid byte from the garbage must not reach the log as they are.
  EXPECT_EQ(err.find("\x01"), std::string::npos);
  EXPECT_EQ(err.find("\xff"), std::string::npos);

  testing::internal::CaptureStderr();
  // This completes the period, and the next bad line from a brings out the summary and is itself
  // included in it.
  Clock::Advance(1);
  ASSERT_TRUE(sendAndWait(a, garbage(1)));
  Clock::Advance(RemoteLog::kSummaryPeriod);
  ASSERT_TRUE(sendAndWait(b, garbage(1)));
  err = testing::internal::GetCapturedStderr();
  // 5 garbage lines, 2 non-commands and 2 more garbage lines held back from a.
  EXPECT_NE(err.find("9 more bad lines"), std::string::npos) << err;
  // b held nothing back, so its line a full period later is shown as usual and brings no summary.
  EXPECT_EQ(count(err, "more bad lines"), 1) << err;
  EXPECT_EQ(count(err, "malformed"), 1) << err;

  testing::internal::CaptureStderr();
  ASSERT_TRUE(sendAndWait(a, garbage(4)));
  while (server->Commands().Pop()) {
  }
  a.Close();
  ASSERT_TRUE(WaitFor([&] { return server->Sessions().Size() == 1; }));
  // Stopping ends the network thread's work, so what it had to write is in the captured text
  // before that is read.
  server->Stop();
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("4 more bad lines"), std::string::npos) << err;
  Clock::UseSystem();
}
