#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Paths.h"
#include "game/BaseGame.h"
#include "rules/wpc/custom/SoundCall.h"

class GameObject;

// The rule set of a machine whose reactions come from the display map: each sound command
// number starts the videos of its entry, and an on-screen list (the sound-call overlay) shows
// the commands received while "soundcalldumps" is set.
class WPCCustomGame : public BaseGame {
 public:
  // One line of the overlay: the name it was added under and a handle to it; the boot scene
  // owns the text, so the handle may go empty.
  struct OverlayLine {
    std::string name;
    std::weak_ptr<GameObject> text;
  };

  explicit WPCCustomGame(std::string displayMapPath = Paths::kDisplayMapFile);

  void Init() override;
  void OnSoundCommand(const uint8_t* bytes, int count) override;
  void Update(uint32_t ticks) override;

  const std::vector<SoundCall>& SoundCalls() const { return soundCalls; }
  const std::vector<OverlayLine>& OverlayLines() const { return overlayLines; }

  // A call plays again once this long has gone by since it last played.
  static constexpr uint32_t kDebounceMs = 8000;
  // The overlay keeps this many lines; the next one pushes the oldest out.
  static constexpr size_t kOverlayLines = 16;
  static constexpr int kOverlayLineHeight = 24;
  static constexpr int kOverlayRenderOrder = 10000000;
  static constexpr int kOverlayMaxWidth = 1280;
  static constexpr const char* kOverlayFont = "system24";
  static constexpr const char* kVideoWindow = "0,0,1280,544";
  static constexpr int kFirstVideoLayer = 100;
  static constexpr SDL_Color kRed = {255, 0, 0, 255};
  static constexpr SDL_Color kGreen = {0, 255, 0, 255};
  static constexpr SDL_Color kBlack = {0, 0, 0, 255};

 private:
  SoundCall* Find(uint16_t number);
  // Plays the call unless it played less than kDebounceMs ago; the file it chose when it did.
  std::optional<std::string> Play(SoundCall& call);
  std::string ChooseFile(const SoundCall& call);
  void ShowCommand(uint16_t number, const SoundCall* played, const std::string& file);
  void AddOverlayLine(const std::string& text, SDL_Color colour);
  void RollOverlay();
  static void RemoveFromScene(const OverlayLine& line);

  std::string displayMapPath;
  std::vector<SoundCall> soundCalls;
  std::vector<OverlayLine> overlayLines;
};
