#pragma once

#include <string>

struct gpiod_chip;
struct gpiod_line;

// The sound bus's GPIO lines read through libgpiod: wiringPi's pins 0 to 7 and a strobe line.
class GpioInput {
 public:
  // The instance, created on first use and never destroyed.
  static GpioInput* GetInstance();

  GpioInput() = default;
  ~GpioInput();
  GpioInput(const GpioInput&) = delete;
  GpioInput& operator=(const GpioInput&) = delete;

  // Opens the chip and requests the eight data lines as inputs; on failure prints one line
  // and leaves every read at 0.
  bool Open(const std::string& chipPath);
  bool IsOpen() const { return chip != nullptr; }
  // Level of data pin 0 to 7; 0 for another pin, a closed chip or a failed read.
  int Read(int pin) const;

  // Asks for rising-edge events on a line of the opened chip; prints one line on failure.
  bool WatchRisingEdge(int offset);
  enum class Wait { kEdge, kTimeout, kFailed };
  Wait WaitRisingEdge(int timeoutMs);

  static constexpr int kDataPins = 8;

 private:
  void Close();

  gpiod_chip* chip = nullptr;
  gpiod_line* dataLines[kDataPins] = {};
  gpiod_line* strobe = nullptr;
  std::string path;
};

// wiringPi's digitalRead over the process-wide GpioInput.
int digitalRead(int pin);
