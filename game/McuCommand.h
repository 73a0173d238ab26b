#pragma once

#include <cstdint>

// Command bytes of the controller-board protocol (payload byte 0 of a frame).
enum class McuCommand : uint8_t {
  Ack = 0x00,
  RegisterFrameWatch = 0x13,
  Handshake = 0x15,
  Echo = 0x16,
  Heartbeat = 0x19,
  Motor = 0x1F,
  LampColor = 0x20,
  LampPatternOn = 0x21,
  LampPatternOff = 0x22,
  Nack = 0x27,
  FrameWatchHit = 0x28,
  ControllerState = 0x29,
  FrameData = 0xAF,
  Nop = 0xFF,
};

constexpr uint8_t McuByte(McuCommand command) { return static_cast<uint8_t>(command); }
