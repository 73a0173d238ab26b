#pragma once

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "server/LineFramer.h"
#include "server/RemoteLog.h"

class CommandQueue;
class SessionList;
class StalledSessions;

// One client connection: reads command lines into the queue and writes broadcasts from its own
// outgoing queue. While the queue is full it stops reading and waits among the stalled
// sessions. Runs on the network thread only; pending operations keep it alive.
class AVSession : public std::enable_shared_from_this<AVSession> {
 public:
  static constexpr size_t kMaxLine = 1024 * 1024;
  static constexpr size_t kMaxOutgoing = 1024 * 1024;

  static std::shared_ptr<AVSession> Create(boost::asio::io_context& io, CommandQueue& commands,
                                           SessionList& sessions, StalledSessions& stalled);
  AVSession(boost::asio::io_context& io, CommandQueue& commands, SessionList& sessions,
            StalledSessions& stalled);
  ~AVSession();
  AVSession(const AVSession&) = delete;
  AVSession& operator=(const AVSession&) = delete;

  boost::asio::ip::tcp::socket& Socket() { return socket; }
  // Once connected: names the client in its log lines and starts reading.
  void Start();
  // Goes on after a stall: queues the lines already read, then reads again while there is room.
  void Resume();
  // Queues the text behind what is still being written; a client that falls more than
  // kMaxOutgoing bytes behind is closed.
  void Send(std::shared_ptr<const std::string> text);
  // Leaves the session list and closes the socket; pending operations then end.
  void Close();

 private:
  void Read();
  void HandleRead(const boost::system::error_code& error, size_t count);
  // Queues whole lines while the queue accepts; reads on, stalls or closes.
  void Consume();
  void Write();
  void HandleWrite(const boost::system::error_code& error);

  boost::asio::ip::tcp::socket socket;
  std::array<char, 64 * 1024> chunk;
  LineFramer framer{kMaxLine};
  CommandQueue& commands;
  SessionList& sessions;
  StalledSessions& stalled;
  std::shared_ptr<RemoteLog> log;
  std::deque<std::shared_ptr<const std::string>> outgoing;
  size_t outgoingBytes = 0;
  bool closed = false;
};
