/*
 * Boots the game and checks the scene that Init leaves: the objects, their properties and drawing
 * order, the registered sounds and the first animations and delayed actions. The expected values
 * stand in tables that several tests share, so a new single object has to be entered in kSingles,
 * in AddOrder and, for a rectangle or sheet, in the table of its kind. Each test boots by itself,
 * which lets some of them prepare the assets or the event queue beforehand. Three orders are kept
 * apart: that of creation, that of adding to the layer, and that of drawing, which sorting by
 * renderOrder makes.
 */
#include <SDL.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/ImageObject.h"
#include "display/Layer.h"
#include "display/RectangleObject.h"
#include "display/SpriteSheet.h"
#include "rules/wpc/tz/TZGame.h"
#include "tests/unit/TZRig.h"

using namespace TZTest;

namespace {

class TZScene : public Rig {};

// The kind decides which checks a row gets: images must have a texture, sheets must name their
// file, and rectangles have no file, so their rows leave it blank.
enum Kind { kImage, kRectangle, kSprite };

// A row's position in kSingles is also its TZObject value, so rows can't be reordered or inserted
// without the enum following.
struct Single {
  const char* name;
  Kind kind;
  const char* file;
  int x, y, renderOrder;
  bool activeAfterInit;
};

// The single objects in creation order, as Init leaves them.
const Single kSingles[] = {
    {"loading", kImage, "loading.png", 0, 0, 9999, false},
    {"spiral", kImage, "Modes/Spiral/spiral.png", 0, -500, 31, false},
    {"spiral_bg", kRectangle, "", 0, 0, 30, false},
    {"basebackground", kImage, "Modes/Attract/starbg.png", 0, 0, 2, false},
    {"twinkle", kSprite, "Modes/Attract/sparkle.png", 50, 50, 3, true},
    {"comet", kImage, "Modes/Attract/comet.png", -160, 0, 4, true},
    {"shoot_gumball", kImage, "Events/Gumball/shootgumball.png", 125, 50, 6, false},
    {"hitchhiker_bg", kImage, "Events/Hitchhiker/hitchhiker-bg.png", 0, 0, 100, false},
    {"hitchhiker_text", kImage, "Events/Hitchhiker/hitchhiker-text.png", 116, 37, 101, false},
    {"hitchhiker_guy", kImage, "Events/Hitchhiker/hitchhiker-guy.png", 1073, 0, 101, false},
    {"tsm_fg", kImage, "Modes/TownSqMadness/townsqmadness-fg.png", 0, 0, 62, false},
    {"tsm_bg", kImage, "Modes/TownSqMadness/townsqmadness-bg.png", 0, 0, 60, false},
    {"running_man", kSprite, "Modes/TownSqMadness/runningman.png", 50, 50, 61, false},
    {"woman_running", kSprite, "Modes/TownSqMadness/woman_running.png", -150, 100, 61, false},
    {"woman_running_opposite", kSprite, "Modes/TownSqMadness/woman_running_opposite.png", 1281, 150, 63, false},
    {"haggar", kSprite, "Modes/TownSqMadness/haggar_running.png", -150, 100, 61, false},
    {"santa_opposite", kSprite, "Modes/TownSqMadness/running_santa_opposite.png", 1281, 100, 61, false},
    {"greed_fg1", kImage, "Modes/Greed/greed_fg.png", 0, 0, 21, false},
    {"greed_fg2", kImage, "Modes/Greed/greed_fg.png", 0, 0, 21, false},
    {"greed_bg", kImage, "Modes/Greed/greed_bg.png", 0, 0, 20, false},
    {"spiral_gray", kImage, "Modes/BattlePower/spiral_gray.png", 0, -500, 302, false},
    {"battle_power_bg", kRectangle, "", 0, 0, 300, false},
    {"battle_power", kImage, "Modes/BattlePower/battle_power.png", 0, 0, 303, false},
    {"battle_power_flash", kRectangle, "", 0, 0, 301, false},
    {"five_million", kImage, "Events/FiveMillion/five_million.png", 0, 0, 299, false},
    {"super_slot", kImage, "Modes/SuperSlot/slot_face.png", 0, 0, 71, false},
    {"super_slot_reels1", kImage, "Modes/SuperSlot/reel_strip.png", 0, 0, 70, false},
    {"super_slot_reels2", kImage, "Modes/SuperSlot/reel_strip.png", 0, 0, 70, false},
    {"superSkill1", kRectangle, "", 0, 390, 401, false},
    {"superSkill2", kRectangle, "", 426, -390, 401, false},
    {"superSkill3", kRectangle, "", 852, 390, 401, false},
    {"superSkillAwards", kImage, "Modes/SuperSkill/superskill_awards.png", 0, 0, 400, false},
    {"attractBg", kRectangle, "", 0, 0, 2, true},
};

struct Rectangle {
  const char* name;
  int w, h;
  SDL_Color colour;
};

const Rectangle kRectangles[] = {
    {"spiral_bg", 1280, 390, {255, 255, 255, 255}},
    {"battle_power_bg", 1280, 390, {0, 0, 0, 255}},
    {"battle_power_flash", 1280, 390, {255, 255, 255, 255}},
    {"superSkill1", 426, 390, {255, 0, 0, 255}},
    {"superSkill2", 426, 390, {255, 125, 36, 255}},
    {"superSkill3", 426, 390, {255, 255, 0, 255}},
    {"attractBg", 1280, 390, {0, 0, 0, 255}},
};

struct Sheet {
  const char* name;
  int tileW, tileH, tilesPerRow, frames, fps;
};

// The frames needn't fill the last row of tiles: running_man has 27 frames at 7 to a row, so three
// full rows and 6 more.
const Sheet kSheets[] = {
    {"twinkle", 32, 32, 4, 16, 16},
    {"running_man", 131, 153, 7, 27, 40},
    {"woman_running", 128, 128, 4, 16, 40},
    {"woman_running_opposite", 128, 128, 4, 16, 40},
    {"haggar", 89, 99, 6, 6, 6},
    {"santa_opposite", 150, 150, 4, 16, 30},
};

std::string Numbered(const char* prefix, size_t i) { return prefix + std::to_string(i); }

// The order in which Init puts the objects on the layer.
std::vector<std::string> AddOrder() {
  // The list adds up to the 227 objects the layer must hold: 1 + 4 + 10 + 30 + 1 + 150 + 31. It
  // differs from creation order; attractBg, for one, is the last row of kSingles but is added
  // before the attract stars.
  std::vector<std::string> order{"loading"};
  for (size_t i = 0; i < 4; ++i) order.push_back(Numbered("popAward", i));
  for (size_t i = 0; i < 10; ++i) order.push_back(Numbered("rampStar", i));
  for (size_t i = 0; i < 30; ++i) order.push_back(Numbered("coin", i));
  order.push_back("attractBg");
  for (size_t i = 0; i < 150; ++i) order.push_back(Numbered("attractStar", i));
  for (const char* late :
       {"basebackground", "twinkle", "comet", "shoot_gumball", "hitchhiker_bg", "hitchhiker_guy",
        "hitchhiker_text", "spiral", "spiral_bg", "tsm_fg", "tsm_bg", "running_man",
        "woman_running", "woman_running_opposite", "haggar", "santa_opposite", "greed_bg",
        "greed_fg1", "greed_fg2", "battle_power", "spiral_gray", "battle_power_bg",
        "battle_power_flash", "super_slot", "super_slot_reels1", "super_slot_reels2",
        "superSkill1", "superSkill2", "superSkill3", "superSkillAwards", "five_million"})
    order.push_back(late);
  return order;
}

TEST_F(TZScene, InitMakesTheFilesObjectsInCreationOrder) {
  // Without image files every image and sprite sheet reports its file as it is made.
  std::filesystem::remove_all(boot.File("assets"));
  const std::string out = Boot();
  std::vector<std::string> expected;
  auto report = [&](Kind kind, const std::string& file) {
    // Rectangles load nothing, so they leave no line in the log, and this test can't see where
    // they are made.
    if (kind == kRectangle) return;
    expected.push_back((kind == kSprite ? "Could not load bitmap " : "Could not load ") + kAssets +
                       file);
  };
  report(kImage, "loading.png");
  // Rows 1 to 27 end with super_slot_reels2. Rows 28 to 30 and 32 are rectangles, and row 31,
  // superSkillAwards, is made after the coins and is reported further down.
  for (size_t i = 1; i <= 27; ++i) report(kSingles[i].kind, kSingles[i].file);
  for (int i = 0; i < 4; ++i) report(kImage, "Events/Pops/50k.png");
  for (int i = 0; i < 10; ++i) report(kImage, "Events/Ramp/star.png");
  for (int i = 0; i < 30; ++i) report(kSprite, "Modes/SuperSlot/coin.png");
  report(kImage, "Modes/SuperSkill/superskill_awards.png");
  for (int i = 0; i < 150; ++i) report(kImage, "Modes/Attract/tz-star.png");
  EXPECT_EQ(Lines(out, "^Could not load "), expected);
  // A failed load doesn't drop the object: all 227 are there without their files.
  EXPECT_EQ(BootScene()->Objects().size(), 227u);
}

TEST_F(TZScene, InitPutsTwoHundredTwentySevenObjectsOnTheLayerInItsOrder) {
  Boot();
  auto layer = BootScene();
  ASSERT_EQ(layer->Objects().size(), 227u);
  size_t images = 0, sheets = 0, rectangles = 0;
  for (const auto& [name, object] : layer->Objects()) {
    // Each cast adds 1 when it matches. The totals come from 20 + 4 + 10 + 150 = 184 images, 6 +
    // 30 = 36 sheets and 7 rectangles, which together make the 227.
    images += dynamic_cast<ImageObject*>(object.get()) != nullptr;
    sheets += dynamic_cast<SpriteSheet*>(object.get()) != nullptr;
    rectangles += dynamic_cast<RectangleObject*>(object.get()) != nullptr;
  }
  EXPECT_EQ(images, 184u);
  EXPECT_EQ(sheets, 36u);
  EXPECT_EQ(rectangles, 7u);
  // Each addition sorts the list stably, so objects of one order stay in the order added.
  std::vector<std::shared_ptr<GameObject>> added;
  // Sorting the whole list once in adding order gives the same result as sorting after each
  // addition, because the sort is stable. hitchhiker_guy and hitchhiker_text share order 101, and
  // the guy comes first because he is added first, though kSingles lists the text before him.
  for (const std::string& name : AddOrder()) {
    auto object = layer->FindObject(name);
    ASSERT_TRUE(object) << name;
    added.push_back(object);
  }
  Layer::SortByRenderOrder(added);
  std::vector<std::string> want, got;
  for (const auto& object : added) want.push_back(object->Get<std::string>("name"));
  for (const auto& object : layer->RenderList()) got.push_back(object->Get<std::string>("name"));
  EXPECT_EQ(got, want);
}

TEST_F(TZScene, SingleObjectsStandAsTheTableSays) {
  Boot();
  for (size_t i = 0; i < std::size(kSingles); ++i) {
    const Single& row = kSingles[i];
    SCOPED_TRACE(row.name);
    auto object = BootObject(row.name);
    ASSERT_TRUE(object);
    EXPECT_EQ(object, game->Object(static_cast<TZObject>(i)));
    EXPECT_EQ(object->Get<int>("x"), row.x);
    EXPECT_EQ(object->Get<int>("y"), row.y);
    EXPECT_EQ(object->Get<int>("renderOrder"), row.renderOrder);
    EXPECT_EQ(object->Get<bool>("active"), row.activeAfterInit);
    if (row.kind == kImage) {
      // ASSERT stops the test before the static_cast below, which would be undefined on an object
      // of another type.
      ASSERT_NE(dynamic_cast<ImageObject*>(object.get()), nullptr);
      EXPECT_NE(static_cast<ImageObject*>(object.get())->Texture(), nullptr);
    }
    if (row.kind == kSprite) {
      EXPECT_EQ(object->Get<std::string>("filePath"), kAssets + row.file);
    }
    if (row.kind == kRectangle) {
      ASSERT_NE(dynamic_cast<RectangleObject*>(object.get()), nullptr);
    }
  }
  for (const Rectangle& row : kRectangles) {
    SCOPED_TRACE(row.name);
    auto rect = BootObject(row.name);
    EXPECT_EQ(rect->Get<int>("w"), row.w);
    EXPECT_EQ(rect->Get<int>("h"), row.h);
    EXPECT_EQ(rect->Get<int>("r"), row.colour.r);
    EXPECT_EQ(rect->Get<int>("g"), row.colour.g);
    EXPECT_EQ(rect->Get<int>("b"), row.colour.b);
    EXPECT_EQ(rect->Get<int>("a"), row.colour.a);
    EXPECT_EQ(rect->Get<int>("border"), 0);
    EXPECT_EQ(rect->Get<int>("borderA"), 0);
  }
  for (const Sheet& row : kSheets) {
    SCOPED_TRACE(row.name);
    auto sheet = BootObject(row.name);
    EXPECT_EQ(sheet->Get<int>("tileWidth"), row.tileW);
    EXPECT_EQ(sheet->Get<int>("tileHeight"), row.tileH);
    EXPECT_EQ(sheet->Get<int>("tilesPerRow"), row.tilesPerRow);
    EXPECT_EQ(sheet->Get<int>("frameCount"), row.frames);
    EXPECT_EQ(sheet->Get<int>("fps"), row.fps);
    // The sheets are left playing but not looping, even though all but twinkle are still inactive;
    // the coins, in contrast, loop.
    EXPECT_TRUE(sheet->Get<bool>("playing"));
    EXPECT_FALSE(sheet->Get<bool>("loop"));
  }
}

TEST_F(TZScene, FamiliesStandWhereTheirRowsPutThem) {
  Boot();
  for (size_t i = 0; i < 4; ++i) {
    auto award = BootObject(Numbered("popAward", i));
    EXPECT_EQ(award, game->PopAward(i));
    // Awards stand 250 apart from 128, so the fourth is at 128 + 750 = 878; y 390 is just below
    // the backgrounds, which are 390 high.
    EXPECT_EQ(award->Get<int>("x"), 128 + 250 * static_cast<int>(i));
    EXPECT_EQ(award->Get<int>("y"), 390);
    EXPECT_EQ(award->Get<int>("renderOrder"), 5);
    EXPECT_FALSE(award->Get<bool>("active"));
  }
  for (size_t i = 0; i < 10; ++i) {
    auto star = BootObject(Numbered("rampStar", i));
    EXPECT_EQ(star, game->RampStar(i));
    EXPECT_EQ(star->Get<int>("x"), 400 + 50 * static_cast<int>(i));
    EXPECT_EQ(star->Get<int>("y"), 300);
    EXPECT_EQ(star->Get<int>("renderOrder"), 6);
    EXPECT_FALSE(star->Get<bool>("active"));
  }
  for (size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    auto coin = BootObject(Numbered("coin", i));
    EXPECT_EQ(coin, game->Coin(i));
    EXPECT_EQ(coin->Get<std::string>("filePath"), kAssets + "Modes/SuperSlot/coin.png");
    // The position, speed and angle of a coin vary, so only their ranges are checked; at the
    // largest x, 1190, a tile 84 wide ends at 1274, inside the 1280 of the backgrounds.
    EXPECT_GE(coin->Get<int>("x"), 0);
    EXPECT_LE(coin->Get<int>("x"), 1190);
    EXPECT_EQ(coin->Get<int>("y"), -85);
    EXPECT_EQ(coin->Get<int>("renderOrder"), 72);
    EXPECT_EQ(coin->Get<int>("tileWidth"), 84);
    EXPECT_EQ(coin->Get<int>("tileHeight"), 84);
    EXPECT_EQ(coin->Get<int>("tilesPerRow"), 6);
    EXPECT_EQ(coin->Get<int>("frameCount"), 6);
    EXPECT_GE(coin->Get<int>("fps"), 15);
    EXPECT_LE(coin->Get<int>("fps"), 40);
    EXPECT_GE(coin->Get<int>("angle"), 20);
    EXPECT_LE(coin->Get<int>("angle"), 160);
    EXPECT_TRUE(coin->Get<bool>("loop"));
    EXPECT_FALSE(coin->Get<bool>("active"));
  }
  for (size_t i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    auto star = BootObject(Numbered("attractStar", i));
    EXPECT_EQ(star, game->AttractStar(i));
    const int x = star->Get<int>("x");
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 1260);
    EXPECT_GE(star->Get<int>("y"), 0);
    EXPECT_LE(star->Get<int>("y"), 370);
    EXPECT_EQ(star->Get<int>("renderOrder"), 3);
    EXPECT_TRUE(star->Get<bool>("active"));
    // Both axes must share one scale, or the star image would be stretched.
    const float scale = star->Get<float>("scaleX");
    EXPECT_EQ(star->Get<float>("scaleY"), scale);
    EXPECT_GE(scale, 0.0f);
    EXPECT_LE(scale, 1.0f);
    EXPECT_GE(star->Get<int>("a"), 64);
    EXPECT_LE(star->Get<int>("a"), 255);
    // Each star drifts left by 1280, whatever x it begins at, so all travel equally far: from 1260
    // it ends at -20. The time may differ, which gives the stars different speeds.
    auto drift = Slots(*star, "x");
    ASSERT_EQ(drift.size(), 1u);
    EXPECT_EQ(drift[0].startVal, x);
    EXPECT_EQ(drift[0].endVal, x - 1280);
    EXPECT_EQ(drift[0].func, LerpFunc::Linear);
    EXPECT_EQ(drift[0].startTime, kStartTick);
    // Whole-number division drops the rest, so a drift of 200999 ms would still count as 200
    // seconds.
    const uint32_t seconds = (drift[0].endTime - drift[0].startTime) / 1000;
    EXPECT_GE(seconds, 100u);
    EXPECT_LE(seconds, 200u);
  }
}

// The keys of the registration table, in its order.
const uint16_t kRegisteredKeys[] = {
    122 * 256 + 81,  55,  211, 212, 122 * 256 + 41, 22,  23,  11,  192,
    122 * 256 + 12,  252, 122 * 256 + 79, 199, 122 * 256 + 17, 122 * 256 + 80,
    122 * 256 + 55,  184, 247, 3,   18,  50,  7 * 256 + 43, 54,  122 * 256 + 32,
    122 * 256 + 115, 122 * 256 + 116, 122 * 256 + 117, 122 * 256 + 120, 19,  225,
    122 * 256 + 152, 229, 230, 231, 232, 122 * 256 + 158, 174, 176, 177, 178,
    235, 186, 164, 122 * 256 + 69,
};

TEST_F(TZScene, InitRegistersTheFortyFourHandlersInTableOrder) {
  const std::string out = Boot();
  std::vector<std::string> expected;
  // The log prints the joined key, bank * 256 + sound: (81, 122) gives 122 * 256 + 81 = 31313.
  for (uint16_t key : kRegisteredKeys) expected.push_back("Added callback at index " + std::to_string(key));
  EXPECT_EQ(expected.size(), 44u);
  EXPECT_EQ(Lines(out, "^Added callback at index "), expected);
  // The log shows the order and would show a key added twice; the set shows that the handlers are
  // in soundCallbacks and that no key is there beyond the table.
  std::set<uint16_t> keys;
  for (const auto& [key, callback] : game->soundCallbacks) keys.insert(key);
  EXPECT_EQ(keys, std::set<uint16_t>(std::begin(kRegisteredKeys), std::end(kRegisteredKeys)));
}

TEST_F(TZScene, InitEndsWithTheCometFlyingAndTheTwinkleArmed) {
  Boot();
  EXPECT_FALSE(Active(TZObject::Loading));
  auto comet = Object(TZObject::Comet);
  auto x = Slots(*comet, "x"), y = Slots(*comet, "y");
  ASSERT_EQ(x.size(), 1u);
  ASSERT_EQ(y.size(), 1u);
  EXPECT_EQ(x[0].startVal, -160);
  // The comet crosses the whole width in 1000 ms, from 160 left of the edge to 1281, one past the
  // 1280 wide background.
  EXPECT_EQ(x[0].endVal, 1281);
  EXPECT_EQ(y[0].startVal, 0);
  EXPECT_EQ(y[0].endVal, 280);
  for (const Animation& a : {x[0], y[0]}) {
    EXPECT_EQ(a.func, LerpFunc::Linear);
    EXPECT_EQ(a.endTime - a.startTime, 1000u);
  }
  ASSERT_EQ(game->actions.count("attracttwinkle"), 1u);
  const uint32_t due = game->actions.at("attracttwinkle").due;
  // The delay varies, so the test accepts a range of 2 to 8 seconds after the start tick.
  EXPECT_GE(due, kStartTick + 2000);
  EXPECT_LE(due, kStartTick + 8000);
  EXPECT_EQ(game->actions.count("nextAttract"), 0u);
  // The member is compared with the constant and with 10501, because the video tests write the
  // number out; changing the constant alone fails here.
  EXPECT_EQ(game->videoLayer, TZGame::kFirstVideoLayer);
  EXPECT_EQ(game->videoLayer, 10501);
  EXPECT_EQ(game->PopIndex(), 0);
  EXPECT_TRUE(PlayerRuns().empty());
}

// The Escape press is queued before Boot(), whose loading passes take events from the queue; the
// press must be there again afterwards, or a user who wants to leave while the game loads would be
// ignored.
TEST_F(TZScene, AQuitOrEscapeTakenByTheLoadingPassesIsKept) {
  // SDL's queue belongs to the process, so events left by earlier tests are cleared, or the poll
  // at the end could return one of them.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event escape{};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&escape);
  Boot();
  SDL_Event event;
  ASSERT_EQ(SDL_PollEvent(&event), 1);
  EXPECT_EQ(event.type, SDL_KEYDOWN);
  EXPECT_EQ(event.key.keysym.sym, SDLK_ESCAPE);
}

TEST_F(TZScene, FirstVideoPlaysOnLayerTenThousandFiveHundredAndOne) {
  Boot();
  playersStarted = 1;
  PlayFor(60);
  Sound(81, 122);
  ASSERT_EQ(Videos().size(), 1u);
  // The first clip gets kFirstVideoLayer itself, so booting has used no layer and the number goes
  // up after use, not before.
  EXPECT_EQ(Videos()[0], (Played{Clip("Events/Intro"), false, 10501}));
}

}  // namespace
