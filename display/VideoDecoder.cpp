/*
 * Reads one video stream of a local file through FFmpeg and hands out its pictures one at a time.
 * The constructor opens the file, picks the stream, sets up the codec and allocates the frame
 * last, so a non-null frame marks a decoder that is ready for use. NextFrame pulls pictures from
 * the codec and has SendNextPacket feed it when it runs dry; Rewind undoes the drained state that
 * the end of the file leaves.
 */
#include "display/VideoDecoder.h"

#include <cstdio>

extern "C" {
#include <libavutil/error.h>
}

namespace {
// Whole frames per second of a rational rate; 0 when it has none.
int WholeRate(AVRational rate) {
  if (rate.den == 0) return 0;
  // Integer division drops the fraction: 30000/1001 gives 29, and 1/2 gives 0, which counts as no
  // rate.
  int64_t perSecond = static_cast<int64_t>(rate.num) / rate.den;
  return perSecond >= 1 && perSecond <= INT32_MAX ? static_cast<int>(perSecond) : 0;
}
}  // namespace

VideoDecoder::VideoDecoder(const std::string& path) {
  // Media is read from local files only.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // On failure FFmpeg frees the context and leaves the pointer null, so the throw below has
  // nothing to release.
  int rc = avformat_open_input(&formatContext, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) {
    fprintf(stderr, "ERROR: could not open file %s\n", path.c_str());
    PrintAvError(rc);
    throw "Could not load video file";
  }
  rc = avformat_find_stream_info(formatContext, nullptr);
  if (rc < 0) {
    PrintAvError(rc);
    return;
  }
  if (FindVideoStream() < 0) {
    fprintf(stderr, "ERROR: Could not get video codec parameters for %s\n", path.c_str());
    return;
  }
  // A constructor that throws does not get its destructor run, so what was opened so far is
  // released here before the message goes on to the caller.
  try {
    if (OpenCodec() < 0) return;
  } catch (const char*) {
    avcodec_free_context(&codecContext);
    avformat_close_input(&formatContext);
    throw;
  }
  AllocateFrames();
}

VideoDecoder::~VideoDecoder() {
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codecContext);
  avformat_close_input(&formatContext);
}

void VideoDecoder::PrintAvError(int code) {
  char text[128];
  av_strerror(code, text, sizeof text);
  fprintf(stderr, "ERROR: %s\n", text);
}

int VideoDecoder::FindVideoStream() {
  // The loop runs on after a match, so the last video stream wins: with video at 0 and 2 it picks
  // 2.
  for (unsigned i = 0; i < formatContext->nb_streams; ++i) {
    if (formatContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      streamIndex = static_cast<int>(i);
  }
  if (streamIndex < 0) {
    fprintf(stderr, "ERROR: No video stream found\n");
    return -1;
  }
  codecParameters = formatContext->streams[streamIndex]->codecpar;
  return streamIndex;
}

int VideoDecoder::OpenCodec() {
  codec = avcodec_find_decoder(codecParameters->codec_id);
  if (!codec) {
    fprintf(stderr, "Bad video codec\n");
    return -1;
  }
  codecContext = avcodec_alloc_context3(codec);
  if (!codecContext) throw "Bad video codec";
  if (avcodec_parameters_to_context(codecContext, codecParameters) < 0)
    throw "Failed to get video codec";
  if (avcodec_open2(codecContext, codec, nullptr) < 0) throw "Failed to open video codec";
  return 1;
}

void VideoDecoder::AllocateFrames() {
  packet = av_packet_alloc();
  frame = av_frame_alloc();
  // Both or neither: the free calls also null the pointers, so IsOpen cannot report true with the
  // packet missing.
  if (!packet || !frame) {
    fprintf(stderr, "No memory to create AVFrame\n");
    av_packet_free(&packet);
    av_frame_free(&frame);
    return;
  }
  converter = std::make_unique<FrameConverter>(codecContext->width, codecContext->height);
}

int VideoDecoder::FrameRate() const {
  int rate = WholeRate(codecContext->framerate);
  return rate > 0 ? rate : WholeRate(formatContext->streams[streamIndex]->avg_frame_rate);
}

int64_t VideoDecoder::FrameCount() const { return formatContext->streams[streamIndex]->nb_frames; }

// Asks for a finished frame first and sends a packet only on EAGAIN, since one packet may yield no
// frame or several.
VideoDecoder::Result VideoDecoder::NextFrame() {
  bool sent = false;
  for (;;) {
    int rc = avcodec_receive_frame(codecContext, frame);
    if (rc == 0) {
      // A failed conversion leaves picture null, so Picture() may be called only after kFrame.
      picture = converter->Convert(*frame);
      return picture ? Result::kFrame : Result::kNoFrame;
    }
    if (rc == AVERROR_EOF) return Result::kEnd;
    if (rc != AVERROR(EAGAIN)) {
      fprintf(stderr, "avcodec_receive_frame error\n");
      PrintAvError(rc);
      return Result::kNoFrame;
    }
    // A packet went in and nothing came out yet: the decoder is filling its delay.
    if (sent) printf("WHOOPS\n");
    if (!SendNextPacket()) return Result::kNoFrame;
    sent = true;
  }
}

bool VideoDecoder::SendNextPacket() {
  for (;;) {
    int rc = av_read_frame(formatContext, packet);
    if (rc == AVERROR_EOF) {
      // Drain: the frames still inside the decoder come out before the end.
      if (!draining) avcodec_send_packet(codecContext, nullptr);
      // The flag keeps the null packet to one per pass through the file; returning true sends
      // NextFrame back to collect the remaining frames.
      draining = true;
      return true;
    }
    if (rc < 0) return false;
    if (packet->stream_index != streamIndex) {
      av_packet_unref(packet);
      continue;
    }
    if (firstTimestamp == AV_NOPTS_VALUE)
      firstTimestamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    rc = avcodec_send_packet(codecContext, packet);
    av_packet_unref(packet);
    if (rc >= 0) return true;
    // A refused packet is reported and passed over; the loop reads on to the next one.
    fprintf(stderr, "avcodec_send_packet error\n");
    PrintAvError(rc);
  }
}

void VideoDecoder::Rewind() {
  // Demuxers that seek by decode time would pass the first key frame on the way to the first
  // presentation time when frames are reordered; the first packet's own time is exact.
  int64_t start = firstTimestamp == AV_NOPTS_VALUE ? 0 : firstTimestamp;
  av_seek_frame(formatContext, streamIndex, start, 0);
  // Drops what was buffered before the seek and ends the drained state; without it the codec would
  // keep answering end of stream.
  avcodec_flush_buffers(codecContext);
  draining = false;
}
