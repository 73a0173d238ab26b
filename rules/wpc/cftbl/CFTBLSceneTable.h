#pragma once

#include <cstddef>

#include "rules/wpc/SceneRow.h"

// The objects of the CFTBL scene, in creation order.
enum CFTBLSceneObject : size_t {
  kLoading,
  kScreenGrid,
  kBubblesLeft,
  kBubblesRight,
  kWhirlpool,
  kKissK,
  kKissI,
  kKissS,
  kKissS2,
  kKissGradientBg,
  kKissHeartOverlay,
  kFullScreenBlack,
  kCFTBLSceneObjectCount,
};

// Indexed by CFTBLSceneObject; positions are pixels of a 1024 x 768 screen.
extern const SceneRow kCFTBLScene[kCFTBLSceneObjectCount];
