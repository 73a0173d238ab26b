#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "display/GameObject.h"

class Font;

// How a text blinks; the phases count drawn frames.
enum class BlinkMode : int32_t {
  None = 0,
  Fade = 1,
  Slow = 2,
  Medium = 3,
  Fast = 4,
};

// One line of text rendered once into a texture and copied aligned to x in every drawn frame.
class TextObject : public GameObject {
 public:
  // alignment: 0 left edge at x, 1 centred on x, 2 right edge at x.
  TextObject(const std::string& name, int x, int y, int renderOrder, bool active,
             const std::string& text, std::shared_ptr<Font> font, SDL_Color foreground,
             SDL_Color background, int alignment, int maxWidth, int lineHeight);
  ~TextObject() override;

  // Longest text taken, in bytes; a longer one is refused before it is measured.
  static constexpr size_t kLongestText = 64 * 1024;
  // The object, or none when its text is refused (SetText), with the one line.
  static std::shared_ptr<TextObject> Make(const std::string& name, int x, int y, int renderOrder,
                                          bool active, const std::string& text,
                                          std::shared_ptr<Font> font, SDL_Color foreground,
                                          SDL_Color background, int alignment, int maxWidth,
                                          int lineHeight);

  // Measures and renders the text. One over kLongestText bytes, or whose measure in the font,
  // widened by the shadow, passes the renderer's largest texture, is refused with one line on
  // stderr naming the object; the previous text, size and texture stay. Returns whether the
  // text was taken.
  bool SetText(const std::string& text);
  void Destroy() override {}
  void Update(uint32_t ticks) override;
  void Render(SDL_Renderer* renderer) override;
  // Moves "a" toward the target by speed per update; a speed of 0 or less jumps there.
  void FadeTo(float speed, float targetAlpha);

  const std::string& Text() const { return text; }
  SDL_Texture* Texture() const { return texture; }
  bool Visible() const { return visible; }
  bool Fading() const { return fading; }
  int32_t Alignment() const { return alignment; }
  int32_t MaxWidth() const { return maxWidth; }
  int32_t LineHeight() const { return lineHeight; }

  // Written directly by the remote commands; font and shadow take effect at the next SetText.
  std::shared_ptr<Font> font;
  SDL_Color foreground;
  SDL_Color background;
  BlinkMode blinkMode = BlinkMode::None;
  int32_t shadow = 0;

 private:
  // The text's measured size when it fits (Fits).
  static std::optional<std::pair<int32_t, int32_t>> Measure(const std::string& name,
                                                            const Font& font,
                                                            const std::string& text,
                                                            int32_t shadow);
  void StepFade();
  void SetAlpha(uint8_t alpha);
  void Blink();
  void Draw(SDL_Renderer* renderer);

  bool visible = true;
  bool fading = false;
  std::string text;
  int32_t alignment;
  int32_t blinkCountdown = 0;
  int32_t maxWidth;
  int32_t lineHeight;
  float fadeTarget = 0.0f;
  float fadeStep = 0.0f;
  // Where the fade stands, finer than the byte in "a".
  float fadeLevel = 0.0f;
  SDL_Texture* texture = nullptr;
};
