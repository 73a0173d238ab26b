#include "rules/wpc/cftbl/CFTBLSceneTable.h"

// clang-format off
constexpr SceneRow kCFTBLScene[kCFTBLSceneObjectCount] = {
    {"loading", SceneRow::kImage, "loading.png", 0, 0, 9999, true},
    {"screen_grid", SceneRow::kImage, "vantol-grid.png", 0, 0, 2, true},
    {"bubbles_left", SceneRow::kImage, "Events/Slings/bubbles_left.png", 0, 0, 12, false},
    {"bubbles_right", SceneRow::kImage, "Events/Slings/bubbles_right.png", 0, 0, 12, false},
    {"whirlpool", SceneRow::kImage, "Events/Whirlpool/whirlpool.jpg", -200, -300, 6, false},
    {"kiss_k", SceneRow::kImage, "Events/Kiss/kiss-k.png", 0, 0, 110, false},
    {"kiss_i", SceneRow::kImage, "Events/Kiss/kiss-i.png", 0, 0, 110, false},
    {"kiss_s", SceneRow::kImage, "Events/Kiss/kiss-s.png", 0, 0, 110, false},
    {"kiss_s2", SceneRow::kImage, "Events/Kiss/kiss-s.png", 0, 0, 110, false},
    {"kiss_gradientbg", SceneRow::kImage, "Events/Kiss/kiss_gradient_bg.jpg", 0, 0, 101, false},
    {"kiss_heartoverlay", SceneRow::kImage, "Events/Kiss/heart-overlay.png", 0, 0, 102, false},
    {"full_screen_black", SceneRow::kRectangle, nullptr, 0, 0, 1000, false, 1024, 768, {0, 0, 0, 255}},
};
// clang-format on
// A row too many does not compile; a missing one leaves the last row empty.
static_assert(kCFTBLScene[kCFTBLSceneObjectCount - 1].name != nullptr, "a scene row is missing");
