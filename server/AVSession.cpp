/*
 * Carries one client's traffic in two independent chains of asynchronous calls. A finished read
 * feeds the framer, and Consume then chooses one outcome: read again, stall or close. Writes go
 * out one at a time from the front of a queue, each completion starting the next. Both completion
 * handlers check the closed flag first, because they can still run after Close.
 */
#include "server/AVSession.h"

#include <boost/asio/write.hpp>

#include "server/CommandQueue.h"
#include "server/SessionList.h"
#include "server/StalledSessions.h"

// Read and Write call shared_from_this, which needs a shared_ptr to own the session already.
std::shared_ptr<AVSession> AVSession::Create(boost::asio::io_context& io, CommandQueue& commands,
                                             SessionList& sessions, StalledSessions& stalled) {
  return std::make_shared<AVSession>(io, commands, sessions, stalled);
}

AVSession::AVSession(boost::asio::io_context& io, CommandQueue& commands, SessionList& sessions,
                     StalledSessions& stalled)
    : socket(io), commands(commands), sessions(sessions), stalled(stalled) {}

AVSession::~AVSession() {
  boost::system::error_code ignored;
  socket.close(ignored);
}

void AVSession::Start() {
  boost::system::error_code error;
  auto peer = socket.remote_endpoint(error);
  std::string client = error ? std::string("?") : peer.address().to_string() + ":" +
                                                       std::to_string(peer.port());
  log = std::make_shared<RemoteLog>(client);
  Read();
}

void AVSession::Resume() {
  // A session can be closed while it waits, for instance by Send.
  if (!closed) Consume();
}

void AVSession::Read() {
  auto self = shared_from_this();
  // Captured self keeps the session and its chunk alive until the handler has run.
  socket.async_read_some(boost::asio::buffer(chunk),
                         [self](const boost::system::error_code& error, size_t count) {
                           self->HandleRead(error, count);
                         });
}

void AVSession::HandleRead(const boost::system::error_code& error, size_t count) {
  if (closed) return;
  if (error) {
    Close();
    return;
  }
  framer.Append(chunk.data(), count);
  Consume();
  log->Flush();
}

void AVSession::Consume() {
  // Asked before NextLine, because a line taken from the framer is not put back.
  bool room = commands.Accepting();
  while (room) {
    auto line = framer.NextLine();
    if (!line) break;
    room = commands.PushLine(*line, log);
  }
  if (framer.Overflowed()) {
    log->Note("command line longer than " + std::to_string(kMaxLine) +
              " bytes: closing the connection");
    Close();
    return;
  }
  if (!room) {
    // No read is pending during a stall, so unread data backs up and TCP slows the client.
    stalled.Add(weak_from_this());
    return;
  }
  Read();
}

void AVSession::Send(std::shared_ptr<const std::string> text) {
  if (closed) return;
  // Counts the text being written too: 1,000,000 bytes waiting plus 50,000 new exceeds 1,048,576
  // and closes.
  if (outgoingBytes + text->size() > kMaxOutgoing) {
    log->Note("fell " + std::to_string(outgoingBytes) + " bytes behind: closing the connection");
    Close();
    return;
  }
  outgoingBytes += text->size();
  outgoing.push_back(std::move(text));
  // A size of 1 means no write was running; otherwise HandleWrite gets to this text. Overlapping
  // writes could mix their bytes.
  if (outgoing.size() == 1) Write();
}

void AVSession::Write() {
  auto self = shared_from_this();
  // The buffer does not copy the text, so the front entry must stay until HandleWrite.
  boost::asio::async_write(socket, boost::asio::buffer(*outgoing.front()),
                           [self](const boost::system::error_code& error, size_t) {
                             self->HandleWrite(error);
                           });
}

void AVSession::HandleWrite(const boost::system::error_code& error) {
  if (closed) return;
  if (error) {
    log->Note("send failed: " + error.message());
    Close();
    return;
  }
  outgoingBytes -= outgoing.front()->size();
  outgoing.pop_front();
  if (!outgoing.empty()) Write();
}

void AVSession::Close() {
  if (closed) return;
  closed = true;
  boost::system::error_code ignored;
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
  // Last: the list may hold the only other reference.
  sessions.Remove(this);
}
