// The pieces a rule set builds on: the boot scene.
#include <gtest/gtest.h>

#include <memory>

#include "display/DisplayManager.h"
#include "display/RectangleObject.h"
#include "game/BaseGame.h"

namespace {

TEST(BootScene, ObjectsGoOnTheBootLayerOnlyWhenItExists) {
  DisplayManager* display = DisplayManager::GetInstance();
  ASSERT_EQ(display->GetLayer(DisplayManager::kBootScene), nullptr);
  auto box = std::make_shared<RectangleObject>("box", 0, 0, 4, 4, 1, true, SDL_Color{1, 2, 3, 255},
                                               0, SDL_Color{0, 0, 0, 0});
  BaseGame::AddToBootScene(box);
  EXPECT_EQ(box.use_count(), 1);
  auto other = display->CreateLayer("other", 0);
  auto boot = display->CreateLayer(DisplayManager::kBootScene, 1);
  BaseGame::AddToBootScene(box);
  EXPECT_EQ(boot->FindObject("box"), box);
  EXPECT_EQ(other->FindObject("box"), nullptr);
  display->RemoveLayer(DisplayManager::kBootScene);
  display->RemoveLayer("other");
}

}  // namespace
