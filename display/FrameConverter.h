#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

// Brings decoded frames to planar 4:2:0 at one fixed size, converting only those that differ.
class FrameConverter {
 public:
  FrameConverter(int width, int height);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // The frame itself when it already fits, else its converted copy; null when it cannot be
  // converted. The copy stays valid until the next call.
  const AVFrame* Convert(const AVFrame& frame);

 private:
  bool Fits(const AVFrame& frame) const;
  bool PrepareOutput();

  int width;
  int height;
  SwsContext* scaler = nullptr;
  AVFrame* output = nullptr;
  bool reported = false;
};
