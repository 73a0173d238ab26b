/*
 * Answers the machine's sounds with random folder videos and with animations of scene objects:
 * sling bubbles, the whirlpool and the KISS overlay. The handlers share videoPlaying,
 * multiballActive, kissComplete and the mode stack; some give way to a running video, others stop
 * it first. The whirlpool and the letter pulse keep going by scheduling their own next step. A
 * jackpot, a found creature and the end of the whirlpool lead back to a multiball video through
 * ResumeMultiball.
 */
#include "rules/wpc/cftbl/CFTBLGame.h"

#include <cstdio>

#include "core/Clock.h"
#include "display/GameObject.h"

namespace {

constexpr const char* kMegaMenu = "mega_menu";

namespace Folder {
constexpr const char* kSnackBar = "Modes/SnackBar";
constexpr const char* kMultiball = "Modes/Multiball";
constexpr const char* kMoveYourCar = "Modes/MoveYourCar";
constexpr const char* kSnackBarOpen = "Events/SnackBarOpen";
constexpr const char* kShootLeftRamp = "Events/ShootLeftRamp";
constexpr const char* kShootRightRamp = "Events/ShootRightRamp";
constexpr const char* kFilm = "Events/FILM";
constexpr const char* kKissComplete = "Events/KissComplete";
constexpr const char* kJackpot = "Events/Jackpot";
constexpr const char* kCreatureFound = "Events/CreatureFound";
}  // namespace Folder

namespace Action {
constexpr const char* kReanimateWhirlpool = "reanimate_whirlpool";
constexpr const char* kPulseUpDone = "kiss_pu";
constexpr const char* kPulseDownDone = "kiss_pd";
constexpr const char* kKissEnd = "kiss_end";
constexpr const char* kMarkKissInactive = "mark_kiss_inactive";
constexpr const char* kResumeMultiball = "resume_multiball";
}  // namespace Action

// Slings: the same side shows its bubbles again only after this long.
constexpr uint32_t kSlingGap = 1500;
constexpr uint8_t kLeftSlingSound = 133;
constexpr int kBubblesStartX = -350;
constexpr int kBubblesEndX = 1350;
constexpr int kBubblesEndAlpha = 128;
constexpr int kBubblesSeconds = 3;

// Whirlpool: one backward turn every 2 s; it ends once the eight sounds are quiet this long.
constexpr int kTurnDelay = 2000;
constexpr int kTurnSeconds = 2;
constexpr uint8_t kBusyFirst = 199;
constexpr uint8_t kBusyLast = 206;
constexpr uint32_t kBusyQuiet = 2000;
constexpr uint8_t kLeastTurns = 3;

// KISS overlay.
constexpr int kLetterStartX = 1025;
constexpr int kLetterEndX = 450;
constexpr int kLetterSeconds = 2;
constexpr int kHeartDrift = -500;
constexpr int kHeartSeconds = 30;
constexpr int kPulseLow = 128;
constexpr int kPulseHigh = 255;
constexpr int kPulseDelay = 1000;
constexpr int kPulseSeconds = 1;
constexpr int kKissEndDelay = 5000;
constexpr int kFadeSeconds = 2;
constexpr int kKissOffDelay = 2000;
constexpr int kBlackOffDelay = 3000;
constexpr int kKissCompleteHold = 18000;

// Multiball comes back after a jackpot or a found creature.
constexpr int kJackpotResumeDelay = 7500;
constexpr int kCreatureResumeDelay = 10500;

struct LetterRow {
  CFTBLSceneObject letter;
  int y;
  float delay;
};

// Later rows wait longer, so the letters come in one after another, K first and the second S last.
const LetterRow kKissLetters[] = {
    {kKissK, 80, 1.0f},
    {kKissI, 242, 1.2f},
    {kKissS, 421, 1.4f},
    {kKissS2, 583, 1.6f},
};

// Switched off under the black cover, in this order.
const CFTBLSceneObject kKissCovered[] = {kKissK, kKissI, kKissS, kKissS2, kKissGradientBg,
                                         kKissHeartOverlay};

}  // namespace

void CFTBLGame::PlayRandomVideo(const char* folder) { PlayVideo(RandomVideo(folder)); }

void CFTBLGame::StartSnackBar(uint8_t, uint8_t) {
  PlayRandomVideo(Folder::kSnackBar);
  // The pushed mode is how EndModeVideos later knows that there is a snack bar video to stop.
  modeStack.Push(kMegaMenu);
}

void CFTBLGame::StartMultiball(uint8_t, uint8_t) {
  multiballActive = true;
  PlayRandomVideo(Folder::kMultiball);
}

void CFTBLGame::PlayMoveYourCarVideo(uint8_t, uint8_t) { PlayRandomVideo(Folder::kMoveYourCar); }

void CFTBLGame::PlaySnackBarOpenVideo(uint8_t, uint8_t) {
  if (!videoPlaying) PlayRandomVideo(Folder::kSnackBarOpen);
}

void CFTBLGame::PlayShootLeftRampVideo(uint8_t, uint8_t) {
  PlayRandomVideo(Folder::kShootLeftRamp);
}

void CFTBLGame::PlayShootRightRampVideo(uint8_t, uint8_t) {
  PlayRandomVideo(Folder::kShootRightRamp);
}

void CFTBLGame::PlayFilmVideo(uint8_t, uint8_t) {
  // kissComplete can stay set for 18 s, so films are held back even if the KISS video has ended
  // sooner.
  if (!videoPlaying && !kissComplete) PlayRandomVideo(Folder::kFilm);
}

void CFTBLGame::SuspendAttract(uint8_t, uint8_t) {
  StopVideo();
  multiballActive = false;
  kissComplete = false;
  // Holds idle videos back until ResumeAttract clears it, since IdleAttractDue requires zero.
  attractSuppressed = 1;
}

void CFTBLGame::ResumeAttract(uint8_t, uint8_t) {
  multiballActive = false;
  attractSuppressed = 0;
}

// The two tests are independent, so one sound can end multiball and the snack bar mode together;
// with neither active, a running video is left alone.
void CFTBLGame::EndModeVideos(uint8_t, uint8_t) {
  if (multiballActive) {
    if (videoPlaying) StopVideo();
    multiballActive = false;
  }
  if (IsModeActive(kMegaMenu)) {
    StopVideo();
    RemoveMode(kMegaMenu);
  }
}

void CFTBLGame::Slings(uint8_t sound, uint8_t) {
  struct Side {
    CFTBLSceneObject bubbles;
    // Points to the member holding this side's last tick, so one body serves both sides while each
    // keeps its own gap.
    uint32_t CFTBLGame::*lastTick;
    int y;
  };
  static const Side kLeft = {kBubblesLeft, &CFTBLGame::lastLeftSlingTick, 0};
  static const Side kRight = {kBubblesRight, &CFTBLGame::lastRightSlingTick, 400};

  printf("Slings!\n");
  // A sound other than 133 counts as the right sling.
  const Side& side = sound == kLeftSlingSound ? kLeft : kRight;
  const uint32_t now = Clock::Now();
  // A hit at tick 10000 shows the bubbles; one at 11200 is dropped without moving the stored tick,
  // and one at 11500 passes, as 1500 is not below the gap. The unsigned difference also holds
  // across a tick wrap.
  if (now - this->*side.lastTick < kSlingGap) return;
  this->*side.lastTick = now;
  auto bubbles = SceneObject(side.bubbles);
  if (!bubbles) return;
  bubbles->Set("y", side.y);
  // A finished run leaves x at 1350 and alpha at 128, so both are set back before the new run
  // starts.
  bubbles->Set("x", kBubblesStartX);
  bubbles->Set("active", true);
  bubbles->Set("a", 255);
  bubbles->AnimateTo("x", kBubblesEndX, LerpFunc::EaseInOutQuad, kBubblesSeconds);
  bubbles->AnimateTo("a", kBubblesEndAlpha, LerpFunc::EaseInOutQuad, kBubblesSeconds);
}

void CFTBLGame::StartWhirlpool(uint8_t, uint8_t) {
  if (videoPlaying) StopVideo();
  printf("Starting whirlpool animation\n");
  SetActive(kWhirlpool, true);
  // Must be reset before the call below, or a count left from the last whirlpool could end this
  // one on its first turn.
  whirlpoolTurns = 0;
  AnimateWhirlpool();
}

// Each call counts itself before testing for the end. StartWhirlpool makes call 1 and the others
// follow 2 s apart, so call 4, about 6 s in, is the first that can end it, and only if the watched
// sounds are quiet by then.
void CFTBLGame::AnimateWhirlpool() {
  ++whirlpoolTurns;
  bool quiet = true;
  // One sound from 199 to 206 in bank 0 heard within the last 2 s is enough to keep the whirlpool
  // turning.
  for (unsigned sound = kBusyFirst; sound <= kBusyLast; ++sound)
    if (TimeSinceSound(static_cast<uint8_t>(sound), 0) < kBusyQuiet) quiet = false;
  if (quiet && whirlpoolTurns > kLeastTurns) {
    printf("Ending whirlpool mode\n");
    SetActive(kWhirlpool, false);
    ResumeMultiball();
    return;
  }
  printf("Animating whirlpool\n");
  if (auto whirlpool = SceneObject(kWhirlpool))
    whirlpool->Animate("angle", 359, 0, LerpFunc::Linear, kTurnSeconds);
  // Scheduled even when the whirlpool object is gone, so the end test still runs and the multiball
  // video still follows.
  ScheduleAction(Action::kReanimateWhirlpool, kTurnDelay,
                 BindAction(&CFTBLGame::AnimateWhirlpool));
}

void CFTBLGame::ResumeMultiball() {
  printf("Resuming multiball video\n");
  StopVideo();
  PlayRandomVideo(Folder::kMultiball);
}

void CFTBLGame::KissLetterK(uint8_t, uint8_t) { ShowLetter(kKissK); }

void CFTBLGame::KissLetterI(uint8_t, uint8_t) { ShowLetter(kKissI); }

void CFTBLGame::KissLetterS(uint8_t, uint8_t) { ShowLetter(kKissS); }

void CFTBLGame::ShowLetter(CFTBLSceneObject letter) {
  // Cleared before the video test, so a letter sound lifts the hold on films even when a running
  // video keeps the overlay away.
  kissComplete = false;
  if (videoPlaying) return;
  // The overlay brings in all four letters; this handle picks the one that pulses.
  currentKissLetter = scene[letter];
  ShowKiss();
}

void CFTBLGame::KissComplete(uint8_t, uint8_t) {
  if (videoPlaying) return;
  currentKissLetter = scene[kKissK];
  kissComplete = true;
  PlayRandomVideo(Folder::kKissComplete);
  ScheduleAction(Action::kMarkKissInactive, kKissCompleteHold,
                 BindAction(&CFTBLGame::MarkKissInactive));
}

void CFTBLGame::MarkKissInactive() { kissComplete = false; }

// The heart and the letters are stopped, reset and animated anew, so a letter sound during a
// showing restarts the overlay from its beginning. Objects that are gone are skipped.
void CFTBLGame::ShowKiss() {
  if (auto gradient = SceneObject(kKissGradientBg)) {
    gradient->Set("a", 255);
    gradient->Set("active", true);
  }
  if (auto heart = SceneObject(kKissHeartOverlay)) {
    heart->StopAnimations();
    heart->Set("a", 255);
    heart->Animate("x", 0, kHeartDrift, LerpFunc::Linear, kHeartSeconds);
    heart->Animate("y", 0, kHeartDrift, LerpFunc::Linear, kHeartSeconds);
    heart->Set("active", true);
  }
  for (const LetterRow& row : kKissLetters) {
    auto letter = SceneObject(row.letter);
    if (!letter) continue;
    letter->StopAnimations();
    letter->Set("a", 255);
    letter->Set("y", row.y);
    // Placed at the start position directly, because the slide begins only after the row's delay.
    letter->Set("x", kLetterStartX);
    letter->AddAnimation("x", kLetterStartX, kLetterEndX, row.delay, LerpFunc::EaseOutBounce,
                         kLetterSeconds);
    letter->Set("active", true);
  }
  // Has to follow the loop, whose StopAnimations call would otherwise end the pulse just begun on
  // the current letter.
  KissPulseUp();
  ScheduleAction(Action::kKissEnd, kKissEndDelay, BindAction(&CFTBLGame::KissEnd));
}

void CFTBLGame::PulseCurrentLetter(int from, int to) {
  if (auto letter = CurrentKissLetter())
    letter->Animate("a", from, to, LerpFunc::EaseInOutQuad, kPulseSeconds);
}

// KissPulseUp and KissPulseDown schedule each other 1 s apart, matching the 1 s fade, so alpha
// goes from 128 to 255 and back in a 2 s cycle.
void CFTBLGame::KissPulseUp() {
  PulseCurrentLetter(kPulseLow, kPulseHigh);
  ScheduleAction(Action::kPulseUpDone, kPulseDelay, BindAction(&CFTBLGame::KissPulseDown));
}

void CFTBLGame::KissPulseDown() {
  PulseCurrentLetter(kPulseHigh, kPulseLow);
  ScheduleAction(Action::kPulseDownDone, kPulseDelay, BindAction(&CFTBLGame::KissPulseUp));
}

// Runs as a delayed action, so both cancels are refused and the pulse goes on, unseen.
void CFTBLGame::KissEnd() {
  if (auto black = SceneObject(kFullScreenBlack)) {
    black->AddAnimation("a", 0, 255, 0.0f, LerpFunc::EaseInOutQuad, kFadeSeconds);
    black->Set("active", true);
  }
  // The cover needs 2 s to fade in, so the parts beneath go off at 2000 ms, when it is opaque. The
  // cover itself goes at 3000 ms; taken away sooner, it would show them vanish.
  for (CFTBLSceneObject covered : kKissCovered)
    DeactivateObjectAfter(kKissOffDelay, kCFTBLScene[covered].name);
  DeactivateObjectAfter(kBlackOffDelay, kCFTBLScene[kFullScreenBlack].name);
  CancelAction(Action::kPulseUpDone);
  CancelAction(Action::kPulseDownDone);
}

void CFTBLGame::JackpotScored(uint8_t, uint8_t) {
  printf("Jackpot scored, stopping current video\n");
  StopVideo();
  printf("Playing jackpot video\n");
  PlayRandomVideo(Folder::kJackpot);
  // ResumeMultiball stops whatever is playing, so a jackpot video longer than 7.5 s is cut off
  // there.
  ScheduleAction(Action::kResumeMultiball, kJackpotResumeDelay,
                 BindAction(&CFTBLGame::ResumeMultiball));
}

void CFTBLGame::CreatureFound(uint8_t, uint8_t) {
  printf("Creature found! Playing video\n");
  StopVideo();
  PlayRandomVideo(Folder::kCreatureFound);
  // Same follow-up as for a jackpot, but the video gets 10.5 s, three more, before multiball takes
  // over.
  ScheduleAction(Action::kResumeMultiball, kCreatureResumeDelay,
                 BindAction(&CFTBLGame::ResumeMultiball));
}
