#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/CommandDispatcher.h"
#include "server/CommandQueue.h"
#include "server/SessionList.h"
#include "server/StalledSessions.h"

class AVSession;

// The remote display server: accepts clients on its own network thread, queues their command
// lines and broadcasts to all of them.
class CommandServer {
 public:
  // Connections beyond this are closed as soon as they are accepted.
  static constexpr size_t kMaxSessions = 256;

  // Listens on address:port and starts the network thread; prints one line on stderr and
  // returns null when the server cannot be made.
  static std::unique_ptr<CommandServer> Start(const std::string& address, uint16_t port);

  // Opens, binds and listens; throws boost::system::system_error naming the failed step.
  explicit CommandServer(const boost::asio::ip::tcp::endpoint& endpoint);
  ~CommandServer();
  CommandServer(const CommandServer&) = delete;
  CommandServer& operator=(const CommandServer&) = delete;

  // Stops the network loop and joins its thread.
  void Stop();

  // Runs the commands queued so far, for at most the budget (and never more than the dispatcher's
  // own); called once per pass on the run loop's thread.
  void ProcessCommands(uint32_t budgetMs = CommandDispatcher::kBudgetMs) {
    dispatcher.ProcessCommands(commands, budgetMs);
  }

  // Hands the value's compact text to the network thread for every client; throws the JSON
  // library's type error for text that is not UTF-8.
  void Broadcast(const nlohmann::json& value);

  uint16_t Port() const { return port; }
  CommandQueue& Commands() { return commands; }
  const SessionList& Sessions() const { return sessions; }

 private:
  void StartAccept();
  void HandleAccept(std::shared_ptr<AVSession> session, const boost::system::error_code& error);
  // Closes a connection over the limit; one line per run of refusals.
  void Refuse(AVSession& session);

  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor;
  boost::asio::steady_timer retry;
  uint16_t port = 0;
  SessionList sessions;
  StalledSessions stalled;
  bool refusing = false;
  CommandQueue commands;
  CommandDispatcher dispatcher;
  std::thread network;
};
