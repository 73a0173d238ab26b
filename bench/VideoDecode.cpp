// Decoding and uploading a 1366x768 H.264 clip through VideoObject, against the ffmpeg command
// decoding the same file single-threaded into nothing.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/VideoObject.h"

namespace {

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kFrames = 500;
constexpr int kRounds = 5;

using Seconds = std::chrono::duration<double>;

// Runs a program, its standard error into errPath; true when it exited with 0.
bool Run(std::vector<std::string> args, const std::string& errPath) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(errPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wall time of the ffmpeg command, and the decoding time it reports itself ("rtime=").
struct FfmpegTimes {
  double wall = 0;
  double reported = 0;
};

bool TimeFfmpeg(const std::string& clip, const std::string& log, FfmpegTimes& times) {
  auto start = std::chrono::steady_clock::now();
  if (!Run({"ffmpeg", "-nostdin", "-benchmark", "-threads", "1", "-i", clip, "-f", "null", "-"},
           log))
    return false;
  times.wall = Seconds(std::chrono::steady_clock::now() - start).count();
  FILE* f = fopen(log.c_str(), "r");
  if (!f) return false;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    const char* at = strstr(line, "rtime=");
    if (at) times.reported = atof(at + 6);
  }
  fclose(f);
  return times.reported > 0;
}

// Seconds from opening the file, and from the first frame on (as ffmpeg's rtime counts).
struct Times {
  double withOpen = 1e9;
  double decoding = 1e9;
};

// Plays the clip to its end through a VideoObject, one frame per pass.
Times TimeVideoObject(const std::string& clip, SDL_Renderer* renderer, int& frames) {
  DisplayManager::GetInstance()->SetRenderer(renderer);
  Clock::Set(1000);
  auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point opened;
  {
    VideoObject video("bench", 0, 0, 0, true, clip, false, false, true, 0);
    opened = std::chrono::steady_clock::now();
    // An inert video never ends: the frame count bounds the loop.
    uint32_t period = 1000 / static_cast<uint32_t>(video.TryGet<int>("frameRate").value_or(25));
    frames = 0;
    while (!video.Get<bool>("dispose") && frames <= kFrames) {
      video.Update(Clock::Now());
      Clock::Advance(period);
      ++frames;
    }
    --frames;  // the pass that met the end showed none
    // Waits for the renderer to finish the uploads.
    video.Render(renderer);
    uint32_t pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  }
  auto end = std::chrono::steady_clock::now();
  return {Seconds(end - start).count(), Seconds(end - opened).count()};
}

// The renderers to upload to: an accelerated one with native IYUV textures, as the program
// runs on the machine, when this system offers one; and SDL's software renderer, which
// converts every frame to RGB as it is uploaded.
struct Target {
  std::string name;
  SDL_Renderer* renderer = nullptr;
  Times best;
};

std::vector<Target> MakeTargets(SDL_Surface* surface) {
  std::vector<Target> targets;
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
  SDL_Renderer* accelerated =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_RendererInfo info;
  if (accelerated && SDL_GetRendererInfo(accelerated, &info) == 0)
    targets.push_back({std::string(info.name) + " renderer", accelerated, Times{}});
  else
    printf("No accelerated renderer here (%s)\n", SDL_GetError());
  if (SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface))
    targets.push_back({"software renderer", software, Times{}});
  return targets;
}

}  // namespace

int main() {
  // The offscreen driver offers an EGL renderer where the system has one.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* screen =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!screen) return 1;
  std::vector<Target> targets = MakeTargets(screen);

  char tmpl[] = "/tmp/videobench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  std::string clip = dir + "/clip.mp4";
  std::string log = dir + "/ffmpeg.log";
  std::string source =
      "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25";
  if (!Run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-frames:v",
            std::to_string(kFrames), "-c:v", "libx264", "-pix_fmt", "yuv420p", clip},
           log)) {
    fprintf(stderr, "ffmpeg could not make the clip (see %s)\n", log.c_str());
    return 1;
  }

  // Best of a few rounds each, taken in turn, so all see the same machine load.
  FfmpegTimes best{1e9, 1e9};
  for (int round = 0; round < kRounds; ++round) {
    FfmpegTimes t;
    if (!TimeFfmpeg(clip, log, t)) {
      fprintf(stderr, "ffmpeg decoding failed (see %s)\n", log.c_str());
      return 1;
    }
    best.wall = std::min(best.wall, t.wall);
    best.reported = std::min(best.reported, t.reported);
    for (Target& target : targets) {
      int frames = 0;
      Times t = TimeVideoObject(clip, target.renderer, frames);
      target.best.withOpen = std::min(target.best.withOpen, t.withOpen);
      target.best.decoding = std::min(target.best.decoding, t.decoding);
      if (frames != kFrames)
        fprintf(stderr, "VideoObject showed %d of %d frames\n", frames, kFrames);
    }
  }

  double wallFps = kFrames / best.wall;
  double reportedFps = kFrames / best.reported;
  printf("clip: %dx%d H.264, %d frames, best of %d rounds\n", kWidth, kHeight, kFrames,
         kRounds);
  printf("ffmpeg -threads 1 -i clip -f null -: %.1f frames/s whole process, %.1f frames/s "
         "decoding (its rtime)\n",
         wallFps, reportedFps);
  for (const Target& target : targets) {
    double withOpen = kFrames / target.best.withOpen;
    double decoding = kFrames / target.best.decoding;
    printf("VideoObject decode+upload, %s: %.1f frames/s with opening, ratio %.2f; %.1f "
           "frames/s decoding, ratio %.2f\n",
           target.name.c_str(), withOpen, withOpen / wallFps, decoding, decoding / reportedFps);
  }

  std::filesystem::remove_all(dir);
  DisplayManager::GetInstance()->SetRenderer(nullptr);
  for (const Target& target : targets) SDL_DestroyRenderer(target.renderer);
  SDL_FreeSurface(screen);
  SDL_Quit();
  return 0;
}
