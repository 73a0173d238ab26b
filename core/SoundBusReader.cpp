/*
 * Turns strobed bytes on the data lines into queued sound events. At each edge Run calls
 * ProcessSoundBusByte, which samples the pins, lets the first byte fix the command length and
 * calls Complete once that many bytes are in. The partial command has no lock, so other threads
 * must leave it alone while Run is active.
 */
#include "core/SoundBusReader.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/Clock.h"

SoundBusReader::SoundBusReader(SoundEventQueue& q, PinReader read)
    : queue(q), readPin(std::move(read)) {}

SoundBusReader::~SoundBusReader() { Stop(); }

uint8_t SoundBusReader::ReadSoundBus() {
  uint8_t value = 0;
  for (int pin = 0; pin < GpioInput::kDataPins; ++pin) {
    soundBusPins[pin] = readPin(pin);
    // Pins 0 and 2 reading 1 give 0x05; a reading other than 1 leaves its bit clear.
    if (soundBusPins[pin] == 1) value |= static_cast<uint8_t>(1u << pin);
  }
  return value;
}

void SoundBusReader::ResetSoundCommand() {
  memset(soundCommandBuffer, 0, sizeof soundCommandBuffer);
  soundByteCount = 0;
}

int SoundBusReader::CommandLength(uint8_t first) {
  if (first == 'y') return 3;
  if (first == 'z' || (first >= 'a' && first <= 'o')) return 2;
  return 1;
}

void SoundBusReader::ProcessSoundBusByte() {
  ++soundByteCount;
  uint8_t value = ReadSoundBus();
  if (soundByteCount == 1) {
    soundCommandLength = CommandLength(value);
    soundCommandBuffer[0] = value;
  } else if (soundByteCount <= soundCommandLength) {
    soundCommandBuffer[soundByteCount - 1] = value;
  }
  if (soundByteCount == soundCommandLength) Complete();
}

void SoundBusReader::Complete() {
  if (soundCommandLength == 2)
    printf("[%u] Sound command received: { %x, %x }\n", Clock::Now(), soundCommandBuffer[0],
           soundCommandBuffer[1]);
  else
    printf("[%u] Sound command received: { %x }\n", Clock::Now(), soundCommandBuffer[0]);
  SoundEvent event;
  event.bytes[0] = soundCommandBuffer[0];
  // For a one-byte command this is still 0 from the last reset.
  event.bytes[1] = soundCommandBuffer[1];
  event.length = soundCommandLength;
  queue.Push(event);
  ResetSoundCommand();
}

void SoundBusReader::Start(EdgeWaiter waitEdge) {
  // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
  // run is joined first.
  Stop();
  stopping = false;
  thread = std::thread(&SoundBusReader::Run, this, std::move(waitEdge));
}

void SoundBusReader::Stop() {
  // A thread that ended by itself on kFailed is still joinable, so it is joined here too.
  if (!thread.joinable()) return;
  stopping = true;
  thread.join();
}

void SoundBusReader::Run(EdgeWaiter waitEdge) {
  while (!stopping) {
    switch (waitEdge(kPollMs)) {
      case GpioInput::Wait::kEdge:
        ProcessSoundBusByte();
        break;
      case GpioInput::Wait::kTimeout:
        break;
      case GpioInput::Wait::kFailed:
        fprintf(stderr, "Sound bus strobe could not be read; the sound bus reader stops\n");
        return;
    }
  }
}
