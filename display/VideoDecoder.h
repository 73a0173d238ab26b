#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "display/FrameConverter.h"

// Decodes the video stream of a local file frame by frame, in presentation order, into planar
// 4:2:0 pictures of the decoder's size.
class VideoDecoder {
 public:
  enum class Result { kFrame, kEnd, kNoFrame };

  // Throws "Could not load video file" when the file cannot be opened, and the reason when a
  // decoder is found but cannot be set up. A file without a usable video stream gives a
  // decoder that is not open.
  explicit VideoDecoder(const std::string& path);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  bool IsOpen() const { return frame != nullptr; }
  int Width() const { return codecContext->width; }
  int Height() const { return codecContext->height; }
  // Whole frames per second, the decoder's when it knows it, else the stream's average; 0
  // when neither is known.
  int FrameRate() const;
  int64_t FrameCount() const;

  // Decodes the next frame into Picture(). kEnd once the decoder is drained at the end of
  // the file; kNoFrame after a read or decode error (the next call goes on reading).
  Result NextFrame();
  const AVFrame& Picture() const { return *picture; }
  // Back to the first frame.
  void Rewind();

  static void PrintAvError(int code);

 private:
  int FindVideoStream();
  int OpenCodec();
  void AllocateFrames();
  // Feeds the decoder one packet of the stream, or the end-of-file mark; false on a read error.
  bool SendNextPacket();

  int streamIndex = -1;
  AVFormatContext* formatContext = nullptr;
  AVCodecParameters* codecParameters = nullptr;
  AVCodecContext* codecContext = nullptr;
  const AVCodec* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  const AVFrame* picture = nullptr;
  std::unique_ptr<FrameConverter> converter;
  bool draining = false;
  // Time of the stream's first packet, where a rewind seeks to.
  int64_t firstTimestamp = AV_NOPTS_VALUE;
};
