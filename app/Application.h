#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "app/RunLoop.h"
#include "core/SoundBusReader.h"
#include "server/CommandServer.h"

class BaseGame;

// The program: start-up, the run loop, and the services that run beside it.
class Application {
 public:
  // Where the fixed paths point; tests redirect them.
  struct Settings {
    std::string configFile;
    std::string gpioChip;
  };
  Application();
  explicit Application(Settings settings);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Start-up, then passes until a quit request or Escape; returns the exit code. A thrown C
  // string or string gives "ERROR: " and 1, anything else "FATAL: " and 7.
  int Run();

  enum ExitCode {
    kExitOk = 0,
    kExitError = 1,
    kExitSdl = 2,
    kExitWindow = 3,
    kExitImage = 4,
    kExitRenderer = 5,
    kExitFont = 6,
    kExitFatal = 7,
  };

 private:
  // Returns kExitOk when the run loop may start, else the exit code.
  int StartUp();
  int OpenDisplay();
  void StartGame();
  void AddBackground();
  void StartServices();
  void StopServices();
  void StartSoundBus();
  void StartRemoteServer();

  Settings settings;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  BaseGame* game = nullptr;
  std::unique_ptr<RunLoop> loop;
  std::unique_ptr<SoundBusReader> soundBus;
  std::unique_ptr<CommandServer> remoteServer;
};
