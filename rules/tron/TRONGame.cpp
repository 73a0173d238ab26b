/*
 * Sets up the TRON rule set at boot and does its work for each pass. Init sets the phase, runs the
 * base class's Init, registers a frame watch per table row, then fills the boot scene and
 * schedules two delayed actions. Scene images and the version text are held here only as weak
 * pointers, so code that uses them has to lock them and cope with null. Update runs the base
 * class's pass first and then echoes the auxiliary port.
 */
#include "rules/tron/TRONGame.h"

#include <cstdio>
#include <iterator>

#include "core/SerialPort.h"
#include "core/Utilities.h"
#include "display/FontRegistry.h"
#include "display/ImageObject.h"
#include "display/TextObject.h"
#include "rules/tron/TRONNames.h"
#include "rules/tron/TRONWatchTable.h"

namespace {

constexpr int kAlertY = 200;
constexpr int kImageRenderOrder = 100001;
constexpr int kTextRenderOrder = 10000000;
constexpr unsigned kAlertNameLength = 32;
constexpr uint8_t kBootMotorPosition = 30;
constexpr int kBootTestsDelay = 2000;
constexpr int kHideVersionDelay = 5000;

struct AlertImageRow {
  const char* file;
  int startX;
};

// Indexed by TRONGame::Alert; the start x puts each image off screen on its side.
const AlertImageRow kAlertImages[] = {
    {"Modes/QuorraMultiball/ball_added.png", TRONGame::kLeftHiddenX},
    {"Modes/Clu/clu_hit.png", TRONGame::kRightHiddenX},
    {"Events/ExtraBall/extra_ball_lit.png", TRONGame::kRightHiddenX},
    {"Modes/Gem/gem_shot_made.png", TRONGame::kRightHiddenX},
    {"Modes/QuorraMultiball/quorra_hit.png", TRONGame::kRightHiddenX},
    {"Events/Recognizer/recognizer_hit.png", TRONGame::kLeftHiddenX},
    {"Events/Zen/zen.png", TRONGame::kRightHiddenX},
    {"Events/SuperPops/superpops.png", TRONGame::kLeftHiddenX},
    {"Events/ZuseSpotted/zusespotted.png", TRONGame::kLeftHiddenX},
    {"Events/TronTargetSpotted/targetspotted.png", TRONGame::kLeftHiddenX},
};
// The array takes its size from its rows, so a new Alert without an image row stops the build. The
// order is not checked and must be kept by hand.
static_assert(std::size(kAlertImages) == TRONGame::kAlertCount);

// The member pointer says which TRONGame field receives the logo, so one loop can fill them all.
struct LogoRow {
  std::weak_ptr<ImageObject> TRONGame::*field;
  const char* name;
  const char* file;
};

struct TextRow {
  const char* name;
  const char* text;
  int x, y;
};

const TextRow kDebugText = {"__debugText", "Debug Text", 600, 100};
const TextRow kVersionText = {"__versionText", "v1.2", 0, 0};

std::shared_ptr<TextObject> MakeText(const TextRow& row) {
  const SDL_Color red = {255, 0, 0, 255};
  const SDL_Color black = {0, 0, 0, 255};
  return std::make_shared<TextObject>(row.name, row.x, row.y, kTextRenderOrder, true, row.text,
                                      FontRegistry::GetInstance()->Find("system24"), red, black,
                                      0, 1280, 24);
}

}  // namespace

TRONGame::TRONGame() = default;

void TRONGame::Init() {
  state = StateBoot;
  BaseSAMGame::Init();
  RegisterWatches();
  BuildBootScene();
  PlayModeVideo();
  auto version = MakeText(kVersionText);
  versionText = version;
  AddToBootScene(version);
  SetMotor(kBootMotorPosition);
  ScheduleAction(TronAction::kStartBootTests, kBootTestsDelay,
                 BindAction(&TRONGame::StartBootTests));
  ScheduleAction(TronAction::kHideVersion, kHideVersionDelay, BindAction(&TRONGame::HideVersion));
}

void TRONGame::RegisterWatches() {
  for (const WatchRow& row : kTronWatchTable) {
    // The closure keeps its own copy of the member pointer along with this, so the game object
    // must outlive its watches.
    auto handler = row.handler;
    AddFrameWatch(row.x1, row.y1, row.x2, row.y2, row.checksum, kTronWatchDebounceSeconds,
                  [this, handler](uint32_t checksum) { (this->*handler)(checksum); }, row.name);
  }
}

void TRONGame::BuildBootScene() {
  for (size_t i = 0; i < kAlertCount; i++) {
    auto image = std::make_shared<ImageObject>(RandomString(kAlertNameLength),
                                               kAlertImages[i].startX, kAlertY, kImageRenderOrder,
                                               true, AssetPath(kAlertImages[i].file));
    // Row i becomes Alert i: row 1, clu_hit.png, is what AlertImage(Alert::CluHit) returns, and it
    // starts at x 1366. Only a weak reference is kept, so the image lasts no longer than its other
    // owners.
    alerts[i] = image;
    AddToBootScene(image);
  }
  static const LogoRow kLogos[] = {
      {&TRONGame::dtLogo, "dt_logo", "dovrentask-twitch.png"},
      {&TRONGame::kvLogo, "kv_logo", "korvantel-31tlogo.png"},
  };
  for (const LogoRow& row : kLogos) {
    auto logo =
        std::make_shared<ImageObject>(row.name, 0, 0, kImageRenderOrder, false, AssetPath(row.file));
    // Writes through the row's member pointer, so dtLogo or kvLogo is set without a branch on the
    // name.
    this->*row.field = logo;
    AddToBootScene(logo);
  }
  debugText = MakeText(kDebugText);
}

void TRONGame::GrabFrame() { BaseSAMGame::GrabFrame(); }

void TRONGame::Update(uint32_t ticks) {
  BaseSAMGame::Update(ticks);
  EchoAux();
}

// Whatever the auxiliary device sends goes to standard output raw, all of it in this pass.
void TRONGame::EchoAux() {
  if (auxFd < 0) return;
  bool echoed = false;
  while (serialDataAvail(auxFd) > 0) {
    int c = serialGetchar(auxFd);
    // A negative result is not a byte; leaving the loop keeps it from being printed.
    if (c < 0) break;
    putchar(c);
    echoed = true;
  }
  // Standard output may be buffered, so the bytes are pushed out at once, with a single flush per
  // pass and none when nothing came.
  if (echoed) fflush(stdout);
}

// The 2 s mark of the boot timeline; there is nothing to test at boot yet.
void TRONGame::StartBootTests() {}

void TRONGame::HideVersion() {
  // The text may already be gone when the delayed action runs; lock then gives null and nothing is
  // done.
  if (auto text = versionText.lock()) text->Set("active", false);
}

bool TRONGame::IsModeActive(const std::string& mode) const { return activeModes.IsActive(mode); }

void TRONGame::RemoveMode(const std::string& mode) { activeModes.Remove(mode); }

std::shared_ptr<ImageObject> TRONGame::AlertImage(Alert which) const {
  // Alert::Count is a size, not an image, and would index past the array. The result is null once
  // the image has been destroyed.
  return alerts[static_cast<size_t>(which)].lock();
}

// A TestKeyTable holds a pointer and a count, not copies, so the rows must outlive the tables
// handed out.
TestKeyTable TRONGame::TestKeys() const { return kTronTestKeys; }
