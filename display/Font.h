#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

#include "display/Glyph.h"

// A TrueType font at a point size, or a bitmap font (.fnt description over one atlas image).
class Font {
 public:
  // Throws the string "Could not open TTF font <path>", or the C strings
  // "Error parsing bitmap font file" / "Could not load font texture".
  Font(const std::string& path, int size);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  std::pair<int32_t, int32_t> MeasureText(const std::string& text) const;
  // A new texture owned by the caller, or null.
  SDL_Texture* RenderText(const std::string& text, SDL_Color colour) const;
  SDL_Texture* RenderText(const std::string& text) const;

  bool IsBitmap() const { return isBitmap; }
  const std::string& Path() const { return path; }
  int Size() const { return size; }
  int32_t LineHeight() const { return lineHeight; }
  const std::map<char, Glyph>& Glyphs() const { return glyphs; }

 private:
  void LoadBitmapFont(const std::string& path);
  SDL_Texture* RenderBitmapText(const std::string& text, SDL_Color colour) const;
  SDL_Texture* RenderTrueTypeText(const std::string& text, SDL_Color colour) const;

  int32_t lineHeight = 0;
  std::map<char, Glyph> glyphs;
  std::string path;
  int32_t size = 0;
  bool isBitmap = false;
  SDL_Texture* atlas = nullptr;
  TTF_Font* ttfFont = nullptr;
};
