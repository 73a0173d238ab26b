#include "server/AVSession.h"

#include <boost/asio/write.hpp>
#include <cstdio>

#include "server/CommandQueue.h"
#include "server/SessionList.h"

std::shared_ptr<AVSession> AVSession::Create(boost::asio::io_context& io, CommandQueue& commands,
                                             SessionList& sessions) {
  return std::make_shared<AVSession>(io, commands, sessions);
}

AVSession::AVSession(boost::asio::io_context& io, CommandQueue& commands, SessionList& sessions)
    : socket(io), commands(commands), sessions(sessions) {}

AVSession::~AVSession() {
  boost::system::error_code ignored;
  socket.close(ignored);
}

void AVSession::Start() { Read(); }

void AVSession::Read() {
  auto self = shared_from_this();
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
  while (auto line = framer.NextLine()) commands.PushLine(*line);
  if (framer.Overflowed()) {
    fprintf(stderr, "Remote command line longer than %zu bytes: closing the connection\n",
            kMaxLine);
    Close();
    return;
  }
  Read();
}

void AVSession::Send(std::shared_ptr<const std::string> text) {
  if (closed) return;
  if (outgoingBytes + text->size() > kMaxOutgoing) {
    fprintf(stderr, "Remote client fell %zu bytes behind: closing the connection\n",
            outgoingBytes);
    Close();
    return;
  }
  outgoingBytes += text->size();
  outgoing.push_back(std::move(text));
  if (outgoing.size() == 1) Write();
}

void AVSession::Write() {
  auto self = shared_from_this();
  boost::asio::async_write(socket, boost::asio::buffer(*outgoing.front()),
                           [self](const boost::system::error_code& error, size_t) {
                             self->HandleWrite(error);
                           });
}

void AVSession::HandleWrite(const boost::system::error_code& error) {
  if (closed) return;
  if (error) {
    fprintf(stderr, "Remote send failed: %s\n", error.message().c_str());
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
