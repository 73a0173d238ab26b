#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/wpc/SceneRow.h"

// The single objects of the TZ scene, in creation order.
enum class TZObject : uint8_t {
  Loading,
  Spiral,
  SpiralBg,
  BaseBackground,
  Twinkle,
  Comet,
  ShootGumball,
  HitchhikerBg,
  HitchhikerText,
  HitchhikerGuy,
  TsmFg,
  TsmBg,
  RunningMan,
  WomanRunning,
  WomanRunningOpposite,
  Haggar,
  SantaOpposite,
  GreedFg1,
  GreedFg2,
  GreedBg,
  SpiralGray,
  BattlePowerBg,
  BattlePower,
  BattlePowerFlash,
  FiveMillion,
  SuperSlot,
  SuperSlotReels1,
  SuperSlotReels2,
  SuperSkill1,
  SuperSkill2,
  SuperSkill3,
  SuperSkillAwards,
  AttractBg,
  Count,
};
constexpr size_t kTZObjectCount = static_cast<size_t>(TZObject::Count);

constexpr size_t Index(TZObject object) { return static_cast<size_t>(object); }

// The families of numbered objects: a name prefix followed by the index in decimal.
enum class TZFamily : uint8_t { PopAwards, RampStars, Coins, AttractStars, Count };
constexpr size_t kTZFamilyCount = static_cast<size_t>(TZFamily::Count);

constexpr size_t kTZPopAwardCount = 4;
constexpr size_t kTZRampStarCount = 10;
constexpr size_t kTZCoinCount = 30;
constexpr size_t kTZAttractStarCount = 150;
constexpr size_t kTZSceneSize =
    kTZObjectCount + kTZPopAwardCount + kTZRampStarCount + kTZCoinCount + kTZAttractStarCount;

// One family: member i is the row's object named prefix + i, standing at x + stepX * i unless
// the rule set places the family at random.
struct TZFamilyRow {
  const char* prefix;
  size_t count;
  SceneRow member;
  int stepX;
};

// A short list of scene objects, in order.
struct TZObjectList {
  static constexpr size_t kCapacity = 8;
  TZObject ids[kCapacity];
  size_t count;

  const TZObject* begin() const { return ids; }
  const TZObject* end() const { return ids + count; }
};

template <class... Ids>
constexpr TZObjectList TZObjects(Ids... ids) {
  static_assert(sizeof...(ids) <= TZObjectList::kCapacity, "too many objects for one list");
  return {{ids...}, sizeof...(ids)};
}

// Indexed by TZObject; names are distinct from each other and from every family member.
extern const SceneRow kTZScene[kTZObjectCount];
// Indexed by TZFamily.
extern const TZFamilyRow kTZFamilies[kTZFamilyCount];
// The single objects that go on the layer only once the whole scene is made, in that order;
// "loading" and "attractBg" go on as soon as they are made.
constexpr size_t kTZLateAddCount = kTZObjectCount - 2;
extern const TZObject kTZLateAdds[kTZLateAddCount];
