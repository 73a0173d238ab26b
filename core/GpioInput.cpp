/*
 * Reads eight data lines and waits for edges on a strobe line through libgpiod. Open must succeed
 * before WatchRisingEdge, and that before WaitRisingEdge; out of order they return false or
 * kFailed. The chip handle owns the lines, so Close drops all line pointers together with it.
 */
#include "core/GpioInput.h"

#include <gpiod.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
// wiringPi's default numbering of pins 0 to 7 on the first chip's GPIO lines.
constexpr unsigned kPinLines[GpioInput::kDataPins] = {17, 18, 27, 22, 23, 24, 25, 4};
constexpr const char* kConsumer = "pinball-display";
}  // namespace

GpioInput* GpioInput::GetInstance() {
  static GpioInput* instance = new GpioInput();
  return instance;
}

GpioInput::~GpioInput() { Close(); }

bool GpioInput::Open(const std::string& chipPath) {
  Close();
  path = chipPath;
  chip = gpiod_chip_open(chipPath.c_str());
  if (!chip) {
    fprintf(stderr, "Could not open GPIO chip %s (%s); the sound bus stays idle\n",
            chipPath.c_str(), strerror(errno));
    return false;
  }
  for (int pin = 0; pin < kDataPins; ++pin) {
    gpiod_line* line = gpiod_chip_get_line(chip, kPinLines[pin]);
    if (!line || gpiod_line_request_input(line, kConsumer) < 0) {
      fprintf(stderr, "Could not read GPIO line %u of %s (%s); the sound bus stays idle\n",
              kPinLines[pin], chipPath.c_str(), strerror(errno));
      // All or nothing: one refused line also gives back those already requested.
      Close();
      return false;
    }
    dataLines[pin] = line;
  }
  return true;
}

void GpioInput::Close() {
  if (chip) gpiod_chip_close(chip);  // releases every requested line
  chip = nullptr;
  strobe = nullptr;
  for (auto& line : dataLines) line = nullptr;
}

int GpioInput::Read(int pin) const {
  if (pin < 0 || pin >= kDataPins || !dataLines[pin]) return 0;
  return gpiod_line_get_value(dataLines[pin]) == 1 ? 1 : 0;
}

bool GpioInput::WatchRisingEdge(int offset) {
  if (!chip) return false;
  gpiod_line* line =
      offset >= 0 ? gpiod_chip_get_line(chip, static_cast<unsigned>(offset)) : nullptr;
  // A negative offset leaves line null and so ends here as a failure.
  if (!line || gpiod_line_request_rising_edge_events(line, kConsumer) < 0) {
    fprintf(stderr, "Could not watch GPIO line %d of %s for the sound bus strobe (%s)\n", offset,
            path.c_str(), strerror(errno));
    return false;
  }
  strobe = line;
  return true;
}

GpioInput::Wait GpioInput::WaitRisingEdge(int timeoutMs) {
  if (!strobe) return Wait::kFailed;
  // Splits milliseconds into seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns.
  timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int got = gpiod_line_event_wait(strobe, &timeout);
  if (got == 0) return Wait::kTimeout;
  gpiod_line_event event;
  // Reading takes the event off the queue; left there, it would make the next wait return at once
  // for the same edge.
  if (got < 0 || gpiod_line_event_read(strobe, &event) < 0) return Wait::kFailed;
  return Wait::kEdge;
}

int digitalRead(int pin) { return GpioInput::GetInstance()->Read(pin); }
