// Drives the sound bus's own classes (GpioInput, SoundBusReader, SoundEventQueue) from commands
// on standard input, one a line, so that a test can run them against a GPIO chip:
//   open CHIP STROBE  open the chip and watch the strobe: "Open ok", "Open failed", "Watch failed"
//   pins              the data pins' levels: "Pins" and eight 0s or 1s
//   wait MS           one wait for a strobe edge: "Wait edge", "Wait timeout" or "Wait failed"
//   start             start the reader's thread: "Reader started"
//   pass              take every queued command, as a run-loop pass does: "Pass N: K events",
//                     then "Event B0 B1 length L" for each, bytes in hexadecimal
//   stop              stop and join the reader's thread: "Reader stopped after MS ms"
//   close             stop the reader, close the chip: "Closed"
// The end of input stops the reader and closes the chip, then prints "Done".
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/GpioInput.h"
#include "core/SoundBusReader.h"
#include "core/SoundEventQueue.h"

namespace {

class Probe {
 public:
  void Run(const std::string& line);
  void Close();

 private:
  void Open(const std::string& chip, int strobe);
  void Pins();
  void Wait(int ms);
  void Start();
  void Pass();
  void Stop();

  std::unique_ptr<GpioInput> gpio;
  SoundEventQueue queue;
  std::unique_ptr<SoundBusReader> reader;
  int passes = 0;
};

void Probe::Run(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  if (!(words >> command)) return;
  std::string chip;
  int number = 0;
  if (command == "open" && words >> chip >> number) {
    Open(chip, number);
  } else if (command == "pins") {
    Pins();
  } else if (command == "wait" && words >> number) {
    Wait(number);
  } else if (command == "start") {
    Start();
  } else if (command == "pass") {
    Pass();
  } else if (command == "stop") {
    Stop();
  } else if (command == "close") {
    Close();
    printf("Closed\n");
  } else {
    fprintf(stderr, "Unknown command: %s\n", line.c_str());
  }
}

void Probe::Open(const std::string& chip, int strobe) {
  Close();
  gpio = std::make_unique<GpioInput>();
  if (!gpio->Open(chip))
    printf("Open failed\n");
  else if (!gpio->WatchRisingEdge(strobe))
    printf("Watch failed\n");
  else
    printf("Open ok\n");
}

void Probe::Pins() {
  printf("Pins");
  for (int pin = 0; pin < GpioInput::kDataPins; ++pin) printf(" %d", gpio ? gpio->Read(pin) : 0);
  printf("\n");
}

void Probe::Wait(int ms) {
  GpioInput::Wait got = gpio ? gpio->WaitRisingEdge(ms) : GpioInput::Wait::kFailed;
  printf("Wait %s\n", got == GpioInput::Wait::kEdge      ? "edge"
                      : got == GpioInput::Wait::kTimeout ? "timeout"
                                                         : "failed");
}

void Probe::Start() {
  // The thread reads whichever chip is open; open and close stop it first.
  if (!gpio) gpio = std::make_unique<GpioInput>();
  if (!reader)
    reader = std::make_unique<SoundBusReader>(queue, [this](int pin) { return gpio->Read(pin); });
  reader->Start([this](int timeoutMs) { return gpio->WaitRisingEdge(timeoutMs); });
  printf("Reader started\n");
}

void Probe::Pass() {
  printf("Pass %d: %zu events\n", ++passes, queue.Size());
  for (SoundEvent event; queue.Pop(event);)
    printf("Event %02x %02x length %d\n", event.bytes[0], event.bytes[1], event.length);
}

void Probe::Stop() {
  auto began = std::chrono::steady_clock::now();
  if (reader) reader->Stop();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  printf("Reader stopped after %lld ms%s\n", static_cast<long long>(took.count()),
         reader && reader->Running() ? ", still running" : "");
}

void Probe::Close() {
  if (reader) reader->Stop();
  gpio.reset();
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Probe probe;
  for (std::string line; std::getline(std::cin, line);) probe.Run(line);
  probe.Close();
  printf("Done\n");
  return 0;
}
