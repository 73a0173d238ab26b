/*
 * Checks the GPIO reader when its chip cannot be opened, once through a local object and once
 * through the shared instance that digitalRead consults.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/GpioInput.h"

namespace {

TEST(GpioInput, WithoutAChipTheBusReadsIdleAfterOneLine) {
  GpioInput gpio;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(gpio.Open("/nonexistent/gpiochip0"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not open GPIO chip /nonexistent/gpiochip0"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(gpio.IsOpen());
  // The loop starts below zero, so a negative pin must also read as 0.
  for (int pin = -1; pin <= 8; ++pin) EXPECT_EQ(gpio.Read(pin), 0);
  EXPECT_FALSE(gpio.WatchRisingEdge(5));
  EXPECT_EQ(gpio.WaitRisingEdge(10), GpioInput::Wait::kFailed);
}

TEST(GpioInput, DigitalReadGoesToTheProcessWideLines) {
  testing::internal::CaptureStderr();
  // Opening here is expected to fail too, and the capture keeps its message out of the test
  // output.
  GpioInput::GetInstance()->Open("/nonexistent/gpiochip0");
  testing::internal::GetCapturedStderr();
  for (int pin = 0; pin < GpioInput::kDataPins; ++pin) EXPECT_EQ(digitalRead(pin), 0);
}

}  // namespace
