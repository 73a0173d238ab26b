/*
 * Accepts TCP clients on one network thread and links them to the command queue and dispatcher.
 * The constructor sets up the listening socket and the first accept, but no handler runs until
 * Start launches the thread on io.run(). StartAccept and HandleAccept then lead to each other, so
 * one accept is pending at a time. Broadcasts and the resuming of stalled sessions begin on other
 * threads and are posted to io, which moves that work to the network thread.
 */
#include "server/CommandServer.h"

#include <fcntl.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdio>

#include "core/Paths.h"
#include "server/AVSession.h"

namespace {
constexpr int kBacklog = 4096;
constexpr auto kAcceptRetry = std::chrono::milliseconds(500);

template <typename Socket>
void CloseOnExec(Socket& socket) {
  int fd = socket.native_handle();
  // The current flags are read first so that setting this one keeps the others. Programs started
  // by exec then do not inherit the socket.
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}
}  // namespace

std::unique_ptr<CommandServer> CommandServer::Start(const std::string& address, uint16_t port) {
  try {
    boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address(address), port);
    auto server = std::make_unique<CommandServer>(endpoint);
    server->network = std::thread([s = server.get()] { s->io.run(); });
    return server;
  } catch (const std::exception& e) {
    fprintf(stderr, "Remote server not started on %s:%u: %s\n", address.c_str(),
            static_cast<unsigned>(port), e.what());
    return nullptr;
  }
}

CommandServer::CommandServer(const boost::asio::ip::tcp::endpoint& endpoint)
    : acceptor(io),
      retry(io),
      dispatcher([this](const nlohmann::json& value) { Broadcast(value); }, Paths::kAssetDir) {
  acceptor.open(endpoint.protocol());
  CloseOnExec(acceptor);
  // Must come before bind to have an effect; it lets a restarted server bind while old connections
  // are still in TIME_WAIT.
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(kBacklog);
  // Read back because port 0 makes the system pick a free one.
  port = acceptor.local_endpoint().port();
  commands.OnRoom([this] { boost::asio::post(io, [this] { stalled.Resume(commands); }); });
  StartAccept();
}

CommandServer::~CommandServer() { Stop(); }

void CommandServer::Stop() {
  // The join must finish before the members are destroyed, because the thread's handlers use them.
  // After a first Stop the thread is no longer joinable, so the destructor's call skips the join.
  io.stop();
  if (network.joinable()) network.join();
}

void CommandServer::StartAccept() {
  // The accept fills the session's own socket, so the session exists before its client does, and
  // the lambda's copy of the pointer keeps it alive until then.
  auto session = AVSession::Create(io, commands, sessions, stalled);
  acceptor.async_accept(session->Socket(),
                        [this, session](const boost::system::error_code& error) {
                          HandleAccept(session, error);
                        });
}

void CommandServer::HandleAccept(std::shared_ptr<AVSession> session,
                                 const boost::system::error_code& error) {
  if (error == boost::asio::error::operation_aborted) return;
  if (error) {
    printf("Error during accepting client connection\n");
    printf("%s: %d\n", error.category().name(), error.value());
    printf("%s\n", error.message().c_str());
    // An error such as running out of descriptors can persist, and accepting again at once would
    // spin.
    retry.expires_after(kAcceptRetry);
    retry.async_wait([this](const boost::system::error_code& e) {
      if (!e) StartAccept();
    });
    return;
  }
  CloseOnExec(session->Socket());
  if (sessions.Size() >= kMaxSessions) {
    Refuse(*session);
  } else {
    // An admitted client ends the run of refusals, so the next refusal prints its line again.
    refusing = false;
    printf("Connected!\n");
    boost::system::error_code ignored;
    // Broadcasts are small and often come several to a pass.
    session->Socket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    session->Start();
    sessions.Add(session);
  }
  StartAccept();
}

void CommandServer::Refuse(AVSession& session) {
  if (!refusing)
    fprintf(stderr, "Remote connection refused: %zu clients are connected already\n",
            kMaxSessions);
  refusing = true;
  boost::system::error_code ignored;
  session.Socket().close(ignored);
}

void CommandServer::Broadcast(const nlohmann::json& value) {
  // Dumped on the caller's thread, so a type error reaches the caller; the one immutable text is
  // then shared by the sessions.
  auto text = std::make_shared<const std::string>(value.dump());
  boost::asio::post(io, [this, text] {
    for (auto& session : sessions.Snapshot()) session->Send(text);
  });
}
