/*
 * Answers each sound command with a video from the folder of its display map entry. Init loads the
 * map, and until then no number matches. OnSoundCommand decodes the number, lets Find and Play act
 * on the entry, and passes the outcome to the overlay, whose text lines live in the boot scene.
 * The entries are changed in place, as they carry the time of the last play and the position in
 * the sequence.
 */
#include "rules/wpc/custom/WPCCustomGame.h"

#include <cstdio>
#include <utility>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/Utilities.h"
#include "display/Layer.h"
#include "display/FontRegistry.h"
#include "display/TextObject.h"
#include "game/SoundCommand.h"
#include "rules/wpc/custom/DisplayMap.h"

namespace {

constexpr unsigned kLineNameLength = 8;
constexpr const char* kVideoExtension = "mp4";
constexpr const char* kSystemReady = "System ready";

}  // namespace

WPCCustomGame::WPCCustomGame(std::string path) : displayMapPath(std::move(path)) {}

void WPCCustomGame::Init() {
  videoWindow = kVideoWindow;
  videoLayer = kFirstVideoLayer;
  soundCalls = DisplayMap::Load(displayMapPath);
  // This line goes up whether or not "soundcalldumps" is set, and it takes one of the overlay's
  // slots until it is rolled out.
  AddOverlayLine(kSystemReady, kRed);
}

void WPCCustomGame::OnSoundCommand(const uint8_t* bytes, int count) {
  const uint16_t number = SoundCommand::Decode(bytes, count).Key();
  printf("Sound %u playing ", number);
  SoundCall* call = Find(number);
  std::optional<std::string> file;
  if (call) file = Play(*call);
  printf("\n");
  // A known call without a file was held back by the debounce and leaves no overlay line. An
  // unknown number has no call, so it still gets its red line.
  const bool debounced = call && !file;
  if (DisplayConfig::GetInstance()->soundcalldumps && !debounced)
    ShowCommand(number, file ? call : nullptr, file.value_or(""));
  BaseGame::OnSoundCommand(bytes, count);
}

void WPCCustomGame::Update(uint32_t ticks) { BaseGame::Update(ticks); }

// Only the first entry of a number is ever consulted.
SoundCall* WPCCustomGame::Find(uint16_t number) {
  for (SoundCall& call : soundCalls)
    if (call.soundNumber == number) return &call;
  return nullptr;
}

std::optional<std::string> WPCCustomGame::Play(SoundCall& call) {
  // Measured from the last play, not the last hit: after a play at 10000 the call is refused at
  // 17999 and plays at 18000, however many refused hits lie between.
  if (Clock::Now() - call.lastHitTicks < kDebounceMs) return std::nullopt;
  call.lastHitTicks = Clock::Now();
  printf("(HIT) %s ", call.prettyName.c_str());
  const std::string file = ChooseFile(call);
  // A refused interjection still counts as played.
  if (call.interject)
    InterjectVideo(file, BindVideo(&WPCCustomGame::OnInterjectedVideoDone));
  else
    PlayVideo(file, true, nullptr, false);
  // ChooseFile has already used the old value, so the first sequential play asks for index 0 and
  // the second for index 1.
  if (call.selectionMode != 0) ++call.state;
  printf(" Interject=%u Loop=%d", call.interject, call.interject == 0 ? 1 : 0);
  return file;
}

std::string WPCCustomGame::ChooseFile(const SoundCall& call) {
  const std::string folder = AssetPath(call.directory);
  if (call.selectionMode == 0) {
    const std::string file = GetRandomFile(folder, kVideoExtension);
    printf(" Random=%s", file.c_str());
    return file;
  }
  const std::string file = GetFileByIndex(folder, call.state, kVideoExtension);
  printf("State=%u Sequential=%s", call.state, file.c_str());
  return file;
}

// The overlay line of a command: green with the call's details after a play, red otherwise.
void WPCCustomGame::ShowCommand(uint16_t number, const SoundCall* played,
                                const std::string& file) {
  std::string text = "Triggered " + std::to_string(number) + "     ";
  if (played)
    text += "(" + played->prettyName + ") Interject=" + std::to_string(played->interject) +
            " SelectionMode=" + std::to_string(played->selectionMode) + " - " + file;
  // Room is made before the line is added, because AddOverlayLine derives y from the number of
  // lines left.
  RollOverlay();
  AddOverlayLine(text, played ? kGreen : kRed);
}

void WPCCustomGame::AddOverlayLine(const std::string& text, SDL_Color colour) {
  // A remote client may have removed the boot scene or the font; the line is then left out.
  std::shared_ptr<Layer> layer = BootScene();
  std::shared_ptr<Font> font = FontRegistry::GetInstance()->Find(kOverlayFont);
  if (!layer || !font) return;
  std::string name;
  // Draws again until the name is free in the layer, since RemoveFromScene later finds the text by
  // this name.
  do {
    name = RandomString(kLineNameLength);
  } while (layer->FindObject(name));
  // The first line sits at y 0 and the third at 48. In a full list that has just been rolled, 15
  // lines are left and the new one lands at 15 * 24 = 360.
  const int y = kOverlayLineHeight * static_cast<int>(overlayLines.size());
  auto line = std::make_shared<TextObject>(name, 0, y, kOverlayRenderOrder, true, text, font,
                                           colour, kBlack, 0, kOverlayMaxWidth,
                                           kOverlayLineHeight);
  layer->AddObject(line);
  overlayLines.push_back({name, line});
}

void WPCCustomGame::RollOverlay() {
  if (overlayLines.size() < kOverlayLines) return;
  RemoveFromScene(overlayLines.front());
  // The entry goes even when its text had already left the scene, so a slot is freed either way.
  overlayLines.erase(overlayLines.begin());
  for (const OverlayLine& line : overlayLines) {
    std::shared_ptr<GameObject> text = line.text.lock();
    if (!text) continue;
    // A remote client may have broken "y"; that line is left where it is.
    if (std::optional<int> y = text->TryGet<int>("y")) text->Set("y", *y - kOverlayLineHeight);
  }
}

// Taken off the boot scene only while the scene still holds this very object under its name.
void WPCCustomGame::RemoveFromScene(const OverlayLine& line) {
  std::shared_ptr<GameObject> text = line.text.lock();
  if (!text) return;
  std::shared_ptr<Layer> layer = BootScene();
  if (!layer || layer->FindObject(line.name) != text) return;
  layer->RemoveObject(line.name);
  text->Destroy();
}
