/*
 * Brings the program up in a fixed order, hands control to the run loop and stops the services
 * however the run ends. StartUp loads the configuration before opening the display, because the
 * window size comes from it, and creates the loop before the services, because the remote server
 * hooks into it. Display failures come back as exit codes, while exceptions from start-up or the
 * loop become codes in Run.
 */
#include "app/Application.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "app/SignalHandlers.h"
#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/GpioInput.h"
#include "core/Paths.h"
#include "core/SoundEventQueue.h"
#include "display/DisplayManager.h"
#include "display/ImageObject.h"
#include "game/BaseSAMGame.h"
#include "rules/RuleSetFactory.h"

namespace {

constexpr int kDetectedWidth = 1366;
constexpr int kDetectedHeight = 768;

// A device must never land on descriptors 0 to 2, and lines must reach a pipe in order.
void PrepareStandardStreams() {
  // F_GETFD fails only on a closed descriptor. open returns the lowest free number, so with 0 open
  // and 1 closed it returns 1 itself and needs no dup2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  // Output to a pipe is fully buffered by default, and the mode has to be set before the first
  // output, so this runs ahead of the printf calls in StartUp.
  setvbuf(stdout, nullptr, _IOLBF, 0);
}

}  // namespace

Application::Application() : Application(Settings{Paths::kConfigFile, Paths::kGpioChip}) {}

Application::Application(Settings s) : settings(std::move(s)) {}

Application::~Application() { StopServices(); }

int Application::Run() {
  int code = kExitOk;
  try {
    code = StartUp();
    if (code == kExitOk) loop->Run();
  } catch (const char* text) {
    fprintf(stderr, "ERROR: %s\n", text);
    code = kExitError;
  } catch (const std::string& text) {
    fprintf(stderr, "ERROR: %s\n", text.c_str());
    code = kExitError;
  } catch (const std::exception& e) {
    fprintf(stderr, "FATAL: %s\n", e.what());
    code = kExitFatal;
  } catch (...) {
    fprintf(stderr, "FATAL: unknown exception\n");
    code = kExitFatal;
  }
  // Outside the try block, so that it runs after a normal end, an early return code and a caught
  // exception alike.
  StopServices();
  return code;
}

int Application::StartUp() {
  PrepareStandardStreams();
  InstallSignalHandlers();
  SoundEventQueue::GetInstance();
  DisplayConfig::GetInstance()->Load(settings.configFile);
  DisplayManager::GetInstance();
  int code = OpenDisplay();
  if (code != kExitOk) return code;
  StartGame();
  AddBackground();
  StartServices();
  printf("Entering run loop\n");
  return kExitOk;
}

int Application::OpenDisplay() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0) {
    fprintf(stderr, "Could not initialize SDL\n");
    return kExitSdl;
  }
  DisplayConfig& config = *DisplayConfig::GetInstance();
  // Both at 0 counts as no size configured. The fallback is written back into the shared
  // configuration, so later readers see the size the window is given.
  if (config.width == 0 && config.height == 0) {
    config.width = kDetectedWidth;
    config.height = kDetectedHeight;
    printf("Detected game TRON\n");
  }
  printf("Creating display at %dx%d\n", config.width, config.height);
  window = SDL_CreateWindow("Pinball Display", 0, 0, config.width, config.height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN);
  if (!window) {
    fprintf(stderr, "Could not create SDL window\n");
    return kExitWindow;
  }
  printf("Display created\n");
  SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(window);
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) {
    fprintf(stderr, "Could not get SDL renderer: %s\n", SDL_GetError());
    return kExitRenderer;
  }
  DisplayManager::GetInstance()->SetRenderer(renderer);
  // PNG is what every rule set loads; without JPEG only the JPEG images stay unloaded.
  const int formats = IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  // IMG_Init returns the formats it has loaded, so each bit is tested by itself: PNG alone passes
  // here and only prints the JPEG warning below.
  if ((formats & IMG_INIT_PNG) == 0) {
    fprintf(stderr, "Could not initialize SDL image library %s\n", IMG_GetError());
    return kExitImage;
  }
  if ((formats & IMG_INIT_JPG) == 0)
    fprintf(stderr, "Could not initialize JPEG support of the SDL image library %s\n",
            IMG_GetError());
  if (TTF_Init() < 0) {
    fprintf(stderr, "Could not initialize SDL TTF \n");
    return kExitFont;
  }
  return kExitOk;
}

void Application::StartGame() {
  game = RuleSetFactory::Create(DisplayConfig::GetInstance()->game);
  loop = std::make_unique<RunLoop>(*game, *DisplayConfig::GetInstance(),
                                   *SoundEventQueue::GetInstance());
  printf("Resetting display manager\n");
  // Reset comes before Init so that it cannot clear what Init sets up.
  DisplayManager::GetInstance()->Reset();
  printf("Initializing game...\n");
  game->Init();
  printf("Game init complete\n");
}

void Application::AddBackground() {
  const std::string& file = DisplayConfig::GetInstance()->bgimage;
  if (file.empty()) return;
  auto background =
      std::make_shared<ImageObject>("bgimage", 0, 0, 2, true, BaseGame::AssetPath(file));
  BaseGame::BootScene()->AddObject(background);
  // The loop holds this weakly; after the return only another owner such as the boot scene keeps
  // the object alive.
  loop->SetBackground(background);
}

void Application::StartServices() {
  StartSoundBus();
  StartRemoteServer();
}

void Application::StopServices() {
  if (soundBus && soundBus->Running()) {
    soundBus->Stop();
    printf("Sound bus reader stopped\n");
  }
  if (remoteServer) remoteServer->Stop();
}

void Application::StartSoundBus() {
  const int strobe = DisplayConfig::GetInstance()->sound_bus_strobe;
  // The frame-watch rule sets learn the game from the board, not from the sound bus.
  if (strobe < 0 || dynamic_cast<BaseSAMGame*>(game)) return;
  GpioInput* gpio = GpioInput::GetInstance();
  // The edge is watched only on a chip that opened. If either step fails, soundBus stays null and
  // the program runs without it.
  if (!gpio->Open(settings.gpioChip) || !gpio->WatchRisingEdge(strobe)) return;
  soundBus = std::make_unique<SoundBusReader>(*SoundEventQueue::GetInstance(), digitalRead);
  soundBus->Start([gpio](int timeoutMs) { return gpio->WaitRisingEdge(timeoutMs); });
  printf("Sound bus reader started on GPIO line %d\n", strobe);
}

void Application::StartRemoteServer() {
  const DisplayConfig& config = *DisplayConfig::GetInstance();
  if (config.remote_port == 0) return;
  remoteServer =
      CommandServer::Start(config.remote_address, static_cast<uint16_t>(config.remote_port));
  if (!remoteServer) return;
  CommandServer* server = remoteServer.get();
  // Commands run on the loop's thread. The raw pointer stays valid there because remoteServer is
  // not reset while the loop runs.
  loop->SetCommandDispatcher([server](uint32_t budgetMs) { server->ProcessCommands(budgetMs); });
}
