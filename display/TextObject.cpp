/*
 * Renders a string once into its own texture and redraws that texture until the text changes. New
 * text is measured first and refused if it is too long or too large, leaving the previous text and
 * texture in place. Each update copies the colour properties into the object, advances a running
 * fade and applies the opacity to the texture. Blinking is counted in Render, so it follows drawn
 * frames and not time.
 */
#include "display/TextObject.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "display/Font.h"
#include "display/RenderTarget.h"

namespace {
// Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
uint8_t Byte(int v) { return static_cast<uint8_t>(v); }

// Drawn frames per blink phase; 0 for the modes that do not blink.
int32_t BlinkPhase(BlinkMode mode) {
  switch (mode) {
    case BlinkMode::Slow:
      return 10;
    case BlinkMode::Medium:
      return 5;
    case BlinkMode::Fast:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

TextObject::TextObject(const std::string& name, int x, int y, int renderOrder, bool active,
                       const std::string& text, std::shared_ptr<Font> font, SDL_Color foreground,
                       SDL_Color background, int alignment, int maxWidth, int lineHeight)
    : GameObject(name, x, y, 0, 0, renderOrder, active),
      font(std::move(font)),
      foreground(foreground),
      background(background),
      alignment(alignment),
      maxWidth(maxWidth),
      lineHeight(lineHeight) {
  Set<uint8_t>("r", foreground.r);
  Set<uint8_t>("g", foreground.g);
  Set<uint8_t>("b", foreground.b);
  Set<uint8_t>("a", foreground.a);
  // Stays empty when the text is refused.
  Set("text", std::string());
  SetText(text);
}

TextObject::~TextObject() {
  if (texture) SDL_DestroyTexture(texture);
}

std::optional<std::pair<int32_t, int32_t>> TextObject::Measure(const std::string& name,
                                                                const Font& font,
                                                                const std::string& text,
                                                                int32_t shadow) {
  // Checked before measuring, so an oversized string never reaches the font.
  if (text.size() > kLongestText) {
    fprintf(stderr, "Text refused for %s: %zu bytes, longer than %zu\n", name.c_str(),
            text.size(), kLongestText);
    return std::nullopt;
  }
  auto size = font.MeasureText(text);
  // The texture is the measured size; the drawing stretches it by the shadow. The empty text
  // makes no texture.
  int64_t w = std::max<int64_t>(size.first, int64_t{size.first} + shadow);
  // A negative shadow does not reduce the checked size: height 100 counts as 102 with shadow 2,
  // but as 100 with shadow -2.
  int64_t h = std::max<int64_t>(size.second, int64_t{size.second} + shadow);
  SDL_Point limit = RenderTarget::MaxTextureSize();
  if (!text.empty() && (w > limit.x || h > limit.y)) {
    fprintf(stderr,
            "Text refused for %s: %lld x %lld pixels, larger than the %d x %d a texture takes\n",
            name.c_str(), static_cast<long long>(w), static_cast<long long>(h), limit.x, limit.y);
    return std::nullopt;
  }
  return size;
}

std::shared_ptr<TextObject> TextObject::Make(const std::string& name, int x, int y,
                                             int renderOrder, bool active, const std::string& text,
                                             std::shared_ptr<Font> font, SDL_Color foreground,
                                             SDL_Color background, int alignment, int maxWidth,
                                             int lineHeight) {
  // Made with the empty text, which is always taken, so the text is measured once.
  auto object = std::make_shared<TextObject>(name, x, y, renderOrder, active, std::string(),
                                             std::move(font), foreground, background, alignment,
                                             maxWidth, lineHeight);
  // Null tells the caller that the text was refused, whereas the plain constructor leaves an
  // object with empty text.
  return object->SetText(text) ? object : nullptr;
}

// The font must not be null. Nothing is changed before the measurement succeeds, so false means
// the object is as it was.
bool TextObject::SetText(const std::string& newText) {
  auto size = Measure(TryGet<std::string>("name").value_or(""), *font, newText, shadow);
  if (!size) return false;
  auto [w, h] = *size;
  text = newText;
  // Sizes come from the font file: held inside int's range.
  auto padded = [this](int32_t size) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{size} + shadow, INT32_MIN, INT32_MAX));
  };
  Set("w", padded(w));
  Set("h", padded(h));
  Set("text", text);
  if (texture) SDL_DestroyTexture(texture);
  // Rendered opaque: the opacity comes from "a" through the alpha modulation alone.
  texture = font->RenderText(text, SDL_Color{foreground.r, foreground.g, foreground.b, 255});
  // A new texture starts with full alpha modulation, so the current opacity has to be applied
  // again.
  if (texture) SDL_SetTextureAlphaMod(texture, foreground.a);
  return true;
}

void TextObject::Update(uint32_t ticks) {
  GameObject::Update(ticks);
  // Read before StepFade, which compares this value with its own level to notice writes from
  // elsewhere.
  foreground.a = Byte(Get<int>("a"));
  // The colour is only stored here: the texture keeps the one it was rendered with until the next
  // SetText.
  foreground.r = Byte(Get<int>("r"));
  foreground.g = Byte(Get<int>("g"));
  foreground.b = Byte(Get<int>("b"));
  if (fading) StepFade();
  if (texture) SDL_SetTextureAlphaMod(texture, foreground.a);
}

// speed is the change in alpha per Update call, not per unit of time. A target below 0 or NaN
// becomes 0, and one above 255 becomes 255.
void TextObject::FadeTo(float speed, float targetAlpha) {
  fadeTarget = targetAlpha >= 0.0f ? std::min(targetAlpha, 255.0f) : 0.0f;
  // Written as a negation so that NaN, like zero and negative speeds, jumps straight to the target
  // instead of starting a fade that cannot arrive.
  if (!(speed > 0.0f)) {
    fading = false;
    background.a = Byte(static_cast<int>(fadeTarget));
    SetAlpha(background.a);
    return;
  }
  fadeStep = fadeTarget < foreground.a ? -speed : speed;
  // Kept as a float so that small steps add up: from 200 at speed 0.5 the alpha is written as 200,
  // then 201, where a whole-number level would stay at 200.
  fadeLevel = foreground.a;
  fading = true;
}

void TextObject::StepFade() {
  // "a" written from elsewhere since the last step moves the fade's starting point.
  if (Byte(static_cast<int>(fadeLevel)) != foreground.a) fadeLevel = foreground.a;
  // Tests the step before taking it, so the fade never overshoots. From 200 to 50 at speed 60 it
  // goes 140, 80, and then straight to 50, because 20 would be past the target.
  bool reached = fadeStep > 0.0f ? fadeLevel + fadeStep >= fadeTarget
                                 : fadeLevel + fadeStep <= fadeTarget;
  uint8_t target = Byte(static_cast<int>(fadeTarget));
  if (reached) {
    fadeLevel = fadeTarget;
    background.a = target;
    fading = false;
  } else {
    fadeLevel += fadeStep;
    // The background starts from its own alpha and takes the same steps; whatever distance is left
    // is closed when the foreground arrives.
    if (background.a != target)
      background.a = Byte(static_cast<int>(std::clamp(background.a + fadeStep, 0.0f, 255.0f)));
  }
  SetAlpha(Byte(static_cast<int>(fadeLevel)));
}

// The field and the property must change together, since the next Update reloads the field from
// "a" and would undo a fade step stored in the field alone.
void TextObject::SetAlpha(uint8_t alpha) {
  foreground.a = alpha;
  Set<uint8_t>("a", alpha);
}

void TextObject::Render(SDL_Renderer* renderer) {
  if (!Get<bool>("active")) return;
  GameObject::Render(renderer);
  Blink();
  if (visible && texture) Draw(renderer);
}

void TextObject::Blink() {
  int32_t phase = BlinkPhase(blinkMode);
  if (phase == 0) return;
  // With a phase of 10, visible flips on every tenth draw. Render returns earlier for an inactive
  // object, so the count stands still meanwhile.
  if (--blinkCountdown < 1) {
    visible = !visible;
    blinkCountdown = phase;
  }
}

void TextObject::Draw(SDL_Renderer* renderer) {
  int w = Get<int>("w");
  int h = Get<int>("h");
  // 2 puts the right edge at x, 1 centres the text on x, and other values start it there. A width
  // of 101 gives shifts of -101, -50 and 0.
  int64_t shift = alignment == 2 ? -static_cast<int64_t>(w) : alignment == 1 ? -(w / 2) : 0;
  auto dst = DrawRect(int64_t{Get<int>("x")} + Get<int>("xOffset") + shift, Get<int>("y"), w, h);
  if (!dst) return;
  // A positive shadow makes this larger than the texture. SDL clips the source but not the
  // destination, so a texture 100 wide with shadow 2 is stretched to 102.
  SDL_Rect src{0, 0, w, h};
  SDL_RenderCopyEx(renderer, texture, &src, &*dst, 0.0, nullptr, RenderTarget::kFlip);
}
