#pragma once

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Small stateless helpers shared by the run loop, the video services and the rule sets.

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);

// Pieces of text between occurrences of the delimiter; an empty delimiter gives the whole text.
std::vector<std::string> Split(const std::string& text, const std::string& delimiter);

// Key number printed for a pressed key.
uint8_t MapKeyCode(uint8_t key);

// Letters and digits drawn from the system's random device.
std::string RandomString(unsigned length);
// Uniform in lo..hi, both included; reversed bounds are swapped.
int RandomInt(int lo, int hi);

// Full path of a file in the directory whose extension matches (any file for an empty
// extension), or "" when there is none: picked by rand(), or the index-th in sorted order.
std::string GetRandomFile(const std::string& directory, const std::string& extension);
std::string GetFileByIndex(const std::string& directory, unsigned index,
                           const std::string& extension);

time_t CurrentTime();

// A value with three colours; empty when all of it is zero.
struct ColorSet {
  uint32_t value;
  SDL_Color colors[3];
};

bool ColorsEqual(SDL_Color a, SDL_Color b);
bool IsEmptyColorSet(ColorSet set);
