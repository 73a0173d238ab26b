#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "server/AssetFolder.h"

class CommandQueue;
class RemoteLog;

// Runs the remote commands against the scene, the fonts and the sound banks, on the run loop's
// thread.
class CommandDispatcher {
 public:
  using BroadcastFn = std::function<void(const nlohmann::json&)>;
  // No new command starts once a call has run this long; the rest wait for the next call.
  static constexpr uint32_t kBudgetMs = 8;

  CommandDispatcher(BroadcastFn broadcast, const std::string& assetDir);

  // Runs the commands queued when called (not those arriving meanwhile), in order, until the
  // budget (at most kBudgetMs) is spent; a call always runs one. A failing command gets one line
  // on stderr and the next one runs.
  void ProcessCommands(CommandQueue& queue, uint32_t budgetMs = kBudgetMs);

  void Broadcast(const nlohmann::json& value) const { broadcast(value); }
  const AssetFolder& Assets() const { return assets; }

 private:
  // False when the command ends this call.
  bool Execute(const nlohmann::json& command, RemoteLog* log);

  BroadcastFn broadcast;
  AssetFolder assets;
};
