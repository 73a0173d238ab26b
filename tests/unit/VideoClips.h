#pragma once

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/unit/TestSupport.h"

// Small video clips made with the ffmpeg command for the video tests.
namespace VideoClips {

constexpr int kRate = 25;
constexpr int kFrames = 10;

// Runs ffmpeg quietly with these arguments, overwriting the output; true when it succeeded.
inline bool RunFfmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> all{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp("ffmpeg", argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The luma that frame i of a numbered clip carries.
inline int Level(int i) { return 40 + 16 * i; }

// Which frame of a numbered clip a grey pixel shows (SDL's BT.601 limited-range conversion).
inline int FrameIndex(SDL_Color c) {
  double luma = c.r / 1.164 + 16.0;
  return static_cast<int>(std::lround((luma - Level(0)) / 16.0));
}

// kFrames frames at kRate fps of H.264 with B-frames; frame i is flat grey of luma Level(i).
inline std::string Numbered(const TestSupport::TempDir& dir, const std::string& container = "mp4",
                            int w = 64, int h = 48) {
  std::string path = dir.File("numbered." + container);
  std::string source = "color=c=black:s=" + std::to_string(w) + "x" + std::to_string(h) +
                       ":r=" + std::to_string(kRate) + ":d=" +
                       std::to_string(static_cast<double>(kFrames) / kRate) +
                       ",format=yuv420p,geq=lum=40+16*N:cb=128:cr=128";
  if (!RunFfmpeg({"-f", "lavfi", "-i", source, "-frames:v", std::to_string(kFrames), "-c:v",
                  "libx264", "-qp", "4", "-x264-params", "bframes=2:b-adapt=0:keyint=5:scenecut=0",
                  path}))
    return "";
  return path;
}

// One second of a single colour (ffmpeg colour syntax, e.g. "0xC03020") in the given pixel
// format.
inline std::string OneColour(const TestSupport::TempDir& dir, const std::string& colour,
                             const std::string& pixelFormat, int w = 48, int h = 32) {
  std::string path = dir.File("colour-" + pixelFormat + ".mp4");
  std::string source = "color=c=" + colour + ":s=" + std::to_string(w) + "x" +
                       std::to_string(h) + ":r=" + std::to_string(kRate) + ":d=1";
  if (!RunFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-qp", "4", "-pix_fmt",
                  pixelFormat, path}))
    return "";
  return path;
}

}  // namespace VideoClips
