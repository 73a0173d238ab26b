/*
 * Handlers that create and change text objects and manage the fonts in FontRegistry. Most read
 * their members first and then ask c.As for a TextObject, doing nothing when it gives null. Texts
 * refer to fonts by registry key, so LoadFont has to run before a command that uses its key.
 */
#include "server/TextCommands.h"

#include "display/Font.h"
#include "display/FontRegistry.h"
#include "display/TextObject.h"
#include "server/RemoteCommand.h"

namespace TextCommands {
namespace {
constexpr int kLargestFontSize = 512;
// The shadow is added to the text's size.
constexpr int kLargestShadow = 1 << 30;

const struct {
  const char* name;
  BlinkMode mode;
} kBlinkModes[] = {
    {"slow", BlinkMode::Slow},
    {"medium", BlinkMode::Medium},
    {"fast", BlinkMode::Fast},
    {"fade", BlinkMode::Fade},
};

// Returns null after logging; callers then leave the text as it was or create none.
std::shared_ptr<Font> RegisteredFont(const std::string& key) {
  auto font = FontRegistry::GetInstance()->Find(key);
  if (!font) fprintf(stderr, "Remote command skipped: no font is registered as %s\n", key.c_str());
  return font;
}
}  // namespace

void SetText(RemoteCommand& c) {
  c.PrintAgain();
  std::string text = c.String("text");
  if (auto* object = c.As<TextObject>("text")) object->SetText(text);
}

void SetTextBlink(RemoteCommand& c) {
  auto* text = c.As<TextObject>("text");
  if (!text) return;
  auto mode = c.json.find("mode");
  // Cleared first, so a missing, non-string or unknown mode turns blinking off.
  text->blinkMode = BlinkMode::None;
  if (mode == c.json.end() || !mode->is_string()) return;
  for (const auto& m : kBlinkModes)
    if (*mode == m.name) text->blinkMode = m.mode;
}

void CreateTextObject(RemoteCommand& c) {
  // A command without "font" creates nothing and sets endCall, which ends the current round of
  // processing; commands still queued wait for the next.
  if (!c.Has("font")) {
    c.endCall = true;
    return;
  }
  std::string key = c.String("font"), name = c.String("name");
  int x = c.Int("x"), y = c.Int("y"), order = c.Int("renderOrder");
  bool active = c.Bool("active");
  std::string text = c.String("text");
  SDL_Color foreground = c.Colour("foreground"), background = c.Colour("background");
  int maxWidth = c.Int("maxWidth"), lineHeight = c.Int("lineHeight");
  auto font = RegisteredFont(key);
  if (!font) return;
  // Make can return null, and then nothing is added to the layer.
  if (auto object = TextObject::Make(name, x, y, order, active, text, font, foreground,
                                     background, 0, maxWidth, lineHeight))
    c.AddToLayer(object);
}

void SetTextFont(RemoteCommand& c) {
  std::string key = c.String("font");
  auto* text = c.As<TextObject>("text");
  if (!text) return;
  // An unregistered key keeps the current font.
  if (auto font = RegisteredFont(key)) text->font = font;
}

void SetTextShadow(RemoteCommand& c) {
  // The bounds keep the sum with the text's size within an int: 1073741824 plus a size of up to
  // 1073741823 is at most 2147483647.
  int shadow = c.Int("shadow", -kLargestShadow, kLargestShadow);
  if (auto* text = c.As<TextObject>("text")) text->shadow = shadow;
}

// The update takes the colour from "r", "g", "b", "a"; the text is drawn again in it now.
void SetTextForeground(RemoteCommand& c) {
  SDL_Color colour = c.Colour("color");
  auto* text = c.As<TextObject>("text");
  if (!text) return;
  // The colour is stored twice, in the field and in the four properties, and both must agree or
  // the next update brings back the old one.
  text->foreground = colour;
  text->Set<uint8_t>("r", colour.r);
  text->Set<uint8_t>("g", colour.g);
  text->Set<uint8_t>("b", colour.b);
  text->Set<uint8_t>("a", colour.a);
  text->SetText(text->Text());
}

void SetTextBackground(RemoteCommand& c) {
  SDL_Color colour = c.Colour("color");
  if (auto* text = c.As<TextObject>("text")) text->background = colour;
}

void FadeTextTo(RemoteCommand& c) {
  float speed = c.Float("speed"), alpha = c.Float("finalAlpha");
  if (auto* text = c.As<TextObject>("text")) text->FadeTo(speed, alpha);
}

void LoadFont(RemoteCommand& c) {
  std::string key = c.String("name");
  int size = c.Int("size");
  FontRegistry* fonts = FontRegistry::GetInstance();
  // The first font under a key stays. This comes before the size check, so repeating a known key
  // with size 0 returns quietly instead of throwing.
  if (fonts->Find(key)) return;
  if (size < 1 || size > kLargestFontSize)
    throw "Font size must be 1 to " + std::to_string(kLargestFontSize);
  // The file path is read only for a new key with a size from 1 to 512.
  fonts->Register(key, std::make_shared<Font>(c.FilePath("filename"), size));
}

// Texts that use the font keep it alive until they let go.
void UnloadFont(RemoteCommand& c) { FontRegistry::GetInstance()->Remove(c.String("name")); }
}  // namespace TextCommands
