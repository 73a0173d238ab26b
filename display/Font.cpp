/*
 * Measures and draws text with one of two back ends, chosen at construction by the file extension:
 * SDL_ttf, or an XML description whose glyphs lie on one atlas texture. A bitmap font loads that
 * atlas at once, so the renderer must be set before it is built. RenderBitmapText sizes its
 * texture with MeasureText, so both have to count widths alike. RenderText returns a new texture
 * that the font does not keep, or null.
 */
#include "display/Font.h"

#include <SDL_image.h>
#include <tinyxml2.h>

#include <cstdio>

#include "display/RenderTarget.h"

namespace {
constexpr const char* kParseError = "Error parsing bitmap font file";
constexpr const char* kAtlasError = "Could not load font texture";

// A missing or malformed attribute counts as 0.
int IntAttribute(const tinyxml2::XMLElement* e, const char* name) {
  int v = 0;
  if (e->QueryIntAttribute(name, &v) != tinyxml2::XML_SUCCESS) return 0;
  return v;
}

// The atlas must sit beside its description: no absolute names, no "..".
bool SafeAtlasName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Each part between slashes is compared whole, so "a/../b.png" is refused while "a..b.png"
    // passes.
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

Font::Font(const std::string& path, int size) : path(path), size(size) {
  size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
  // The test is case-sensitive. A bitmap font takes its dimensions from the description, and size
  // has no part in loading it.
  if (ext == "fnt") {
    LoadBitmapFont(path);
    isBitmap = true;
    return;
  }
  ttfFont = TTF_OpenFont(path.c_str(), size);
  // A TrueType failure throws std::string and a bitmap failure const char*; neither derives from
  // std::exception, so callers need handlers for those types.
  if (!ttfFont) throw std::string("Could not open TTF font ") + path;
}

Font::~Font() {
  if (atlas) SDL_DestroyTexture(atlas);
  if (ttfFont) TTF_CloseFont(ttfFont);
}

void Font::LoadBitmapFont(const std::string& descPath) {
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.LoadFile(descPath.c_str()) != tinyxml2::XML_SUCCESS) throw kParseError;
  const tinyxml2::XMLElement* font = doc.FirstChildElement("font");
  // Each lookup passes a missing parent on as null, so the single test below covers the whole
  // chain.
  const tinyxml2::XMLElement* common = font ? font->FirstChildElement("common") : nullptr;
  const tinyxml2::XMLElement* pages = font ? font->FirstChildElement("pages") : nullptr;
  const tinyxml2::XMLElement* page = pages ? pages->FirstChildElement("page") : nullptr;
  const char* file = page ? page->Attribute("file") : nullptr;
  const tinyxml2::XMLElement* chars = font ? font->FirstChildElement("chars") : nullptr;
  if (!common || !file || !chars) throw kParseError;
  if (!SafeAtlasName(file)) {
    fprintf(stderr, "Refused font atlas name %s in %s\n", file, descPath.c_str());
    throw kParseError;
  }
  lineHeight = IntAttribute(common, "lineHeight");

  size_t slash = descPath.rfind('/');
  // The atlas name is taken relative to the description: "/a/b.fnt" naming "b.png" gives
  // "/a/b.png", and a path without a slash leaves the name alone.
  std::string atlasPath =
      (slash == std::string::npos ? std::string() : descPath.substr(0, slash + 1)) + file;
  SDL_Renderer* renderer = RenderTarget::Renderer();
  atlas = renderer ? IMG_LoadTexture(renderer, atlasPath.c_str()) : nullptr;
  if (!atlas) {
    fprintf(stderr, "Could not load font texture %s\n", atlasPath.c_str());
    throw kAtlasError;
  }
  SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
  Uint32 format = 0;
  int access = 0, w = 0, h = 0;
  SDL_QueryTexture(atlas, &format, &access, &w, &h);
  printf("Format %s\nAccess %d\nW %d\nH %d\n", SDL_GetPixelFormatName(format), access, w, h);

  for (const tinyxml2::XMLElement* c = chars->FirstChildElement("char"); c;
       c = c->NextSiblingElement()) {
    const char* letter = c->Attribute("letter");
    if (!letter) continue;
    Glyph g;
    g.id = IntAttribute(c, "id");
    g.x = IntAttribute(c, "x");
    g.y = IntAttribute(c, "y");
    g.width = IntAttribute(c, "width");
    g.height = IntAttribute(c, "height");
    g.xoffset = IntAttribute(c, "xoffset");
    g.yoffset = IntAttribute(c, "yoffset");
    g.xadvance = IntAttribute(c, "xadvance");
    g.page = IntAttribute(c, "page");
    g.chnl = IntAttribute(c, "chnl");
    if (std::string(letter) == "space") {
      g.letter = ' ';
      // Measuring and drawing both advance by width, not xadvance, so the space needs its advance
      // stored as its width.
      g.width = g.xadvance;
    } else {
      g.letter = letter[0];
    }
    // A letter described twice keeps the later glyph.
    glyphs[g.letter] = g;
  }
}

std::pair<int32_t, int32_t> Font::MeasureText(const std::string& text) const {
  if (!isBitmap) {
    int w = 0, h = 0;
    if (ttfFont) TTF_SizeText(ttfFont, text.c_str(), &w, &h);
    return {w, h};
  }
  int64_t w = 0;
  for (char ch : text) {
    auto it = glyphs.find(ch);
    // Characters without a glyph add nothing, and RenderBitmapText skips them too: widths 10 and
    // 12 with an unknown character between them give 22.
    if (it != glyphs.end()) w += it->second.width;
  }
  // The sum is held in 64 bits and clamped, since widths from the file may be huge or negative.
  if (w > INT32_MAX) w = INT32_MAX;
  if (w < 0) w = 0;
  return {static_cast<int32_t>(w), lineHeight};
}

SDL_Texture* Font::RenderText(const std::string& text) const {
  return RenderText(text, SDL_Color{255, 255, 255, 255});
}

SDL_Texture* Font::RenderText(const std::string& text, SDL_Color colour) const {
  if (text.empty()) return nullptr;
  return isBitmap ? RenderBitmapText(text, colour) : RenderTrueTypeText(text, colour);
}

SDL_Texture* Font::RenderBitmapText(const std::string& text, SDL_Color colour) const {
  SDL_Renderer* renderer = RenderTarget::Renderer();
  auto [w, h] = MeasureText(text);
  if (!renderer || w <= 0 || h <= 0) return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Glyphs keep the colours of the atlas; of the requested colour only the alpha is applied, to
  // the finished texture as a whole.
  SDL_SetTextureAlphaMod(texture, colour.a);

  // The current target is saved and put back at the end; otherwise later drawing would land in
  // this texture.
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, texture);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  // A new target texture has undefined contents, so it is cleared to transparent before glyphs are
  // copied in.
  SDL_RenderClear(renderer);
  // Widths come from the font file: the pen may pass int's range on the way.
  int64_t pen = 0;
  for (char ch : text) {
    auto it = glyphs.find(ch);
    if (it == glyphs.end()) continue;
    const Glyph& g = it->second;
    // A glyph whose position does not fit an int is skipped, but the pen still moves on, so later
    // glyphs keep their places.
    if (pen >= INT32_MIN && pen <= INT32_MAX) {
      SDL_Rect src{g.x, g.y, g.width, g.height};
      SDL_Rect dst{static_cast<int>(pen), g.yoffset, g.width, g.height};
      SDL_RenderCopy(renderer, atlas, &src, &dst);
    }
    pen += g.width;
  }
  SDL_SetRenderTarget(renderer, previous);
  return texture;
}

SDL_Texture* Font::RenderTrueTypeText(const std::string& text, SDL_Color colour) const {
  // Here the full colour goes into the surface's pixels, so no alpha is set on the texture.
  SDL_Surface* surface = ttfFont ? TTF_RenderText_Blended(ttfFont, text.c_str(), colour) : nullptr;
  if (!surface) {
    printf("Failed to render text\n");
    return nullptr;
  }
  SDL_Renderer* renderer = RenderTarget::Renderer();
  SDL_Texture* texture = renderer ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
  if (!texture) printf("Failed to convert to texture\n");
  // The texture holds its own copy of the pixels, so the surface is freed whether or not the
  // conversion worked.
  SDL_FreeSurface(surface);
  return texture;
}
