/*
 * Passes frames through untouched when they already suit the target size and layout, and otherwise
 * scales them into one output frame. Convert tests Fits first, so matching input costs no
 * allocation; PrepareOutput makes the output on first need and later conversions overwrite it. The
 * scaler context is kept between calls as well. Failure yields null, with one line on stderr per
 * converter.
 */
#include "display/FrameConverter.h"

#include <cstdio>

extern "C" {
#include <libavutil/pixdesc.h>
}

FrameConverter::FrameConverter(int width, int height) : width(width), height(height) {}

FrameConverter::~FrameConverter() {
  sws_freeContext(scaler);
  av_frame_free(&output);
}

bool FrameConverter::Fits(const AVFrame& frame) const {
  bool planar420 = frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P;
  return planar420 && frame.width == width && frame.height == height && frame.data[0] &&
         frame.data[1] && frame.data[2];
}

bool FrameConverter::PrepareOutput() {
  if (output) return true;
  output = av_frame_alloc();
  if (!output) return false;
  output->format = AV_PIX_FMT_YUV420P;
  output->width = width;
  output->height = height;
  // The buffer size comes from format, width and height, so those are set first.
  if (av_frame_get_buffer(output, 0) < 0) {
    // Back to null, or the next call would take a frame without buffers for a ready one.
    av_frame_free(&output);
    return false;
  }
  return true;
}

const AVFrame* FrameConverter::Convert(const AVFrame& frame) {
  if (Fits(frame)) return &frame;
  if (frame.width > 0 && frame.height > 0 && PrepareOutput()) {
    // Reuses the context while the source size and format stay the same, and replaces it when they
    // change.
    scaler = sws_getCachedContext(scaler, frame.width, frame.height,
                                  static_cast<AVPixelFormat>(frame.format), width, height,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler) {
      sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, output->data,
                output->linesize);
      return output;
    }
  }
  // Once per video: the same frames would say the same every pass.
  if (!reported) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
    fprintf(stderr, "Cannot convert %dx%d %s video frames to %dx%d yuv420p\n", frame.width,
            frame.height, name ? name : "unknown", width, height);
    reported = true;
  }
  return nullptr;
}
