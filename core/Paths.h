/*
 * Holds the path strings as compile-time constants; kFrameDumpFile and kDisplayMapFile are
 * relative, so opened as they stand they resolve against the working directory of the process,
 * while the others are absolute.
 */
#pragma once

// Every fixed path of the machine, named once.
namespace Paths {
constexpr const char* kConfigFile = "/boot/DisplayConfig.txt";
constexpr const char* kAssetDir = "/boot/assets/";
constexpr const char* kSystemFont = "/boot/assets/russo_one.ttf";
constexpr const char* kBoardPort = "/dev/ttyAMA0";
constexpr const char* kBoardPortFallback = "/dev/ttyS0";
constexpr const char* kAuxPort = "/dev/korvantelaux";
constexpr const char* kLightControllerPort = "/dev/ttyUSB0";
constexpr const char* kVideoPlayer = "/usr/bin/omxplayer";
constexpr const char* kFrameDumpFile = "dmdframe.bin";
constexpr const char* kDisplayMapFile = "displaymap.txt";
constexpr const char* kGpioChip = "/dev/gpiochip0";
}  // namespace Paths
