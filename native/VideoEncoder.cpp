/*
 * Turns RGBA frames into an H.264 MP4 on two threads. EncodeFrame takes a spare picture, converts
 * into it and queues it; the sender thread passes it to x264, writes the packets that come out and
 * gives the picture back. Open has to succeed first, as it builds the pictures and starts the
 * sender. Finish waits for the queue, joins the sender and then uses the codec itself for the
 * end-frame video, the flush and the trailer. The mutex guards the queue, the spare list and the
 * two flags; codec and muxer belong to one thread at a time.
 */
#include "native/VideoEncoder.h"

#include "native/AvError.h"
#include "native/CaptureLog.h"
#include "native/MediaDecoder.h"
#include "native/RgbaToI420.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace native {

struct VideoEncoder::Impl {
    std::string path;
    int frameRate = 30;
    int bitRate = 0;
    int keyFrameInterval = 10;
    int outWidth = 0;
    int outHeight = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Timestamp of the next frame in steps of 1 / frameRate seconds; the end-frame video continues
    // it.
    std::int64_t nextPts = 0;
    // True from the header until Finish closes the file; without it Finish has nothing to
    // complete.
    bool headerWritten = false;

    // Captured frames are converted on the encoder's worker and sent to x264 on a thread of their
    // own, so that converting one frame overlaps x264 taking the one before.
    std::vector<AVFrame*> pictures;
    std::mutex sendMutex;
    std::condition_variable sendChanged;
    std::deque<AVFrame*> toSend;
    // Pictures neither queued nor being sent. The list pictures owns them all, so both have the
    // same size when nothing is under way.
    std::vector<AVFrame*> spare;
    bool stopSending = false;
    bool sendFailed = false;
    std::thread sender;

    // The sender goes first, because it uses the codec, the muxer and the pictures freed below.
    // The file is still open here only when Finish did not close it.
    ~Impl() {
        StopSender();
        for (AVFrame*& picture : pictures) av_frame_free(&picture);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Writes every packet x264 has ready. EAGAIN (it wants another frame) and EOF (the flush is
    // done) both end the loop as success.
    bool Drain() {
        for (;;) {
            const int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            // The codec counts in frames, but the muxer may have picked another time base when it
            // wrote the header: at 1/15360 and 30 frames per second, frame 3 becomes 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }

    // A null picture starts the flush. Draining after each send leaves the codec ready to accept
    // the next one.
    bool Send(AVFrame* picture) { return avcodec_send_frame(codec, picture) >= 0 && Drain(); }

    void StartSender(VideoEncoder& owner) {
        sender = std::thread([this, &owner] {
            for (;;) {
                AVFrame* picture = nullptr;
                {
                    std::unique_lock lock(sendMutex);
                    sendChanged.wait(lock, [&] { return !toSend.empty() || stopSending; });
                    // Reached with an empty queue only when stopping, so pictures queued before
                    // the stop are still sent.
                    if (toSend.empty()) return;
                    picture = toSend.front();
                    toSend.pop_front();
                }
                // Sent without the lock, so that EncodeFrame can take and queue other pictures
                // meanwhile.
                const bool ok = Send(picture);
                if (!ok) owner.Fail("encoder: H.264 encoding failed at frame " + std::to_string(picture->pts));
                {
                    std::lock_guard lock(sendMutex);
                    sendFailed = sendFailed || !ok;
                    // Given back even after a failure, so that SendAll's count can still be
                    // reached. From here on EncodeFrame may overwrite the picture, which is why
                    // its timestamp is read earlier.
                    spare.push_back(picture);
                }
                sendChanged.notify_all();
            }
        });
    }

    // A picture no frame waits in; null when none came free in time or sending failed.
    AVFrame* TakeSpare() {
        std::unique_lock lock(sendMutex);
        if (!sendChanged.wait_for(lock, SEND_WAIT, [&] { return !spare.empty() || sendFailed; }) || sendFailed) {
            return nullptr;
        }
        AVFrame* picture = spare.back();
        spare.pop_back();
        return picture;
    }

    // Waits until every picture is sent; false when that took too long or one failed.
    bool SendAll() {
        std::unique_lock lock(sendMutex);
        // An empty queue would not be enough: the picture x264 is taking right now is in neither
        // list.
        const bool done = sendChanged.wait_for(lock, SEND_WAIT, [&] { return spare.size() == pictures.size(); });
        return done && !sendFailed;
    }

    // Lets the sender finish the queue, then joins it. A second call, as from the destructor after
    // Finish, does nothing.
    void StopSender() {
        if (!sender.joinable()) return;
        {
            // Set under the lock, or the sender could miss the wake-up between testing its
            // condition and going to sleep.
            std::lock_guard lock(sendMutex);
            stopSending = true;
        }
        sendChanged.notify_all();
        sender.join();
    }
};

// At the reference size and rate 600000 bit/s gives 28, 1200000 gives 22 and 300000 gives 34. The
// lower bounds of 1 keep the division and the logarithm finite, and the result stays within
// 18..42.
int VideoEncoder::QuantiserFor(int bitRate, int width, int height, int frameRate) {
    // The film's 600 kbit/s at 1280 x 720 and 30 frames per second looked like quantiser 28; six
    // steps halve or double the bits.
    constexpr double REFERENCE_BITS_PER_PIXEL = 600000.0 / (1280.0 * 720.0 * 30.0);
    constexpr int REFERENCE_QUANTISER = 28;
    const double pixels = static_cast<double>(std::max(1, width)) * std::max(1, height) * std::max(1, frameRate);
    const double bitsPerPixel = std::max(1, bitRate) / pixels;
    const double q = REFERENCE_QUANTISER - 6.0 * std::log2(bitsPerPixel / REFERENCE_BITS_PER_PIXEL);
    return static_cast<int>(std::clamp(std::lround(q), 18L, 42L));
}

VideoEncoder::VideoEncoder(std::string path, int width, int height, int frameRate, int bitRate, int keyFrameInterval)
    : FrameEncoder(width, height), impl(std::make_unique<Impl>()) {
    impl->path = std::move(path);
    impl->frameRate = std::clamp(frameRate, 1, 240);
    impl->bitRate = std::max(1, bitRate);
    impl->keyFrameInterval = std::max(1, keyFrameInterval);
    // yuv420p needs even sides.
    impl->outWidth = std::max(2, width & ~1);
    impl->outHeight = std::max(2, height & ~1);
}

// Shutdown is called here because in the base destructor impl is already gone and virtual calls no
// longer reach this class's overrides.
VideoEncoder::~VideoEncoder() { Shutdown(); }

// On failure the reason is in error, and whatever was made so far is left for the destructor of
// Impl to free.
bool VideoEncoder::Open(std::string& error) {
    Impl& m = *impl;
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) {
        error = "no H.264 encoder (libx264) in this FFmpeg";
        return false;
    }
    if (int rc = avformat_alloc_output_context2(&m.format, nullptr, "mp4", m.path.c_str()); rc < 0 || !m.format) {
        error = "cannot make an MP4 for " + m.path + ": " + AvError(rc);
        return false;
    }
    m.codec = avcodec_alloc_context3(h264);
    m.frame = av_frame_alloc();
    m.packet = av_packet_alloc();
    if (!m.codec || !m.frame || !m.packet) {
        error = "out of memory";
        return false;
    }
    m.codec->width = m.outWidth;
    m.codec->height = m.outHeight;
    m.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    m.codec->time_base = AVRational{1, m.frameRate};
    m.codec->framerate = AVRational{m.frameRate, 1};
    m.codec->gop_size = m.keyFrameInterval;
    // x264's picture depends on its thread count: a fixed one makes the same film on any machine
    // and in any process, which is what lets a film be encoded in segments.
    m.codec->thread_count = THREADS;
    m.codec->keyint_min = m.keyFrameInterval;
    // MP4 keeps the H.264 parameter sets in its header rather than in the stream; the codec must
    // know this before it is opened.
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(m.codec->priv_data, "preset", "veryfast", 0);
    // A key frame exactly every interval, none in between; a constant quantiser for the bit rate
    // asked for, so that how a frame is encoded depends on nothing before its key frame (a rate
    // controller's history would differ between a film and its segments).
    const std::string params = "scenecut=0:qp=" + std::to_string(QuantiserFor(m.bitRate, m.outWidth, m.outHeight, m.frameRate));
    av_opt_set(m.codec->priv_data, "x264-params", params.c_str(), 0);
    if (int rc = avcodec_open2(m.codec, h264, nullptr); rc < 0) {
        error = "cannot open the H.264 encoder: " + AvError(rc);
        return false;
    }
    // Done after opening the codec, since only then do its parameters include those header bytes.
    m.stream = avformat_new_stream(m.format, nullptr);
    if (!m.stream || avcodec_parameters_from_context(m.stream->codecpar, m.codec) < 0) {
        error = "cannot add the video stream";
        return false;
    }
    // Only a wish: writing the header may change it, which is why Drain rescales.
    m.stream->time_base = m.codec->time_base;
    m.stream->avg_frame_rate = m.codec->framerate;
    if (int rc = avio_open(&m.format->pb, m.path.c_str(), AVIO_FLAG_WRITE); rc < 0) {
        error = "cannot write " + m.path + ": " + AvError(rc);
        return false;
    }
    if (int rc = avformat_write_header(m.format, nullptr); rc < 0) {
        error = "cannot start " + m.path + ": " + AvError(rc);
        return false;
    }
    m.headerWritten = true;
    m.frame->format = AV_PIX_FMT_YUV420P;
    m.frame->width = m.outWidth;
    m.frame->height = m.outHeight;
    if (av_frame_get_buffer(m.frame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    for (int i = 0; i < PICTURES; ++i) {
        AVFrame* picture = av_frame_alloc();
        // Listed before its buffer is allocated, so that it is freed even if that allocation
        // fails.
        if (picture) m.pictures.push_back(picture);
        if (!picture) {
            error = "out of memory";
            return false;
        }
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = m.outWidth;
        picture->height = m.outHeight;
        if (av_frame_get_buffer(picture, 0) < 0) {
            error = "out of memory";
            return false;
        }
        m.spare.push_back(picture);
    }
    // Last, because the thread uses the codec, the stream and the muxer without checking them.
    m.StartSender(*this);
    return true;
}

bool VideoEncoder::EncodeFrame(const std::uint8_t* rgba) {
    Impl& m = *impl;
    // Blocks while all pictures are under way, which holds the caller to x264's pace and bounds
    // the memory used.
    AVFrame* picture = m.TakeSpare();
    if (!picture) {
        Fail("encoder: x264 took no frame for " + std::to_string(SEND_WAIT.count()) + " s");
        return false;
    }
    // The codec may still hold a reference to this picture's data; in that case it gets a new
    // buffer.
    if (av_frame_make_writable(picture) < 0) {
        Fail("encoder: frame buffer lost");
        return false;
    }
    // Rows arrive bottom first: start at the last row and walk up. An odd last column or bottom row
    // is left out (yuv420p needs even sides).
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(Width()) * 4;
    // For 1280 x 720 this is byte 719 * 5120 = 3681280. With 721 rows the walk starts at row 720
    // and ends at row 1, leaving out row 0, the bottom one.
    const std::uint8_t* top = rgba + static_cast<std::ptrdiff_t>(Height() - 1) * stride;
    RgbaToI420(top, -stride, m.outWidth, m.outHeight, picture->data, picture->linesize);
    // Set before queueing, since the sender owns the picture afterwards.
    picture->pts = m.nextPts++;
    {
        std::lock_guard lock(m.sendMutex);
        m.toSend.push_back(picture);
    }
    m.sendChanged.notify_all();
    return true;
}

bool VideoEncoder::Finish(const std::string& endFrameVideo) {
    Impl& m = *impl;
    if (!m.headerWritten) return false;
    const bool sent = m.SendAll();
    // Joined before the codec is used below, as it must not be used from two threads at once.
    m.StopSender();
    if (!sent) Fail("encoder: the last frames did not reach x264");
    bool ok = !Failed();
    if (ok && !endFrameVideo.empty()) {
        MediaDecoder reader(MediaDecoder::Kind::Video);
        std::string error;
        // A video that cannot be opened is only logged; the film is completed without it.
        if (!reader.Open(endFrameVideo, error)) {
            CaptureLog::Write("encoder: end-frame video skipped: " + error);
        } else {
            AVFrame* decoded = av_frame_alloc();
            SwsContext* posterScaler = nullptr;
            std::int64_t first = AV_NOPTS_VALUE;
            const std::int64_t base = m.nextPts;
            const AVRational posterBase = reader.TimeBase();
            while (ok && decoded && reader.Next(decoded) == 0) {
                // Reuses the scaler until the decoded size or format changes.
                posterScaler = sws_getCachedContext(posterScaler, decoded->width, decoded->height,
                                                    static_cast<AVPixelFormat>(decoded->format), m.outWidth, m.outHeight,
                                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
                // A picture without a timestamp takes the next step; others keep their distance
                // from the first. With base 90, 30 frames per second and a source in milliseconds,
                // one at 500 ms gets 90 + 15 = 105. One at 510 ms also rounds to 105, which is
                // below the next free step of 106, and is dropped.
                std::int64_t pts = m.nextPts;
                const std::int64_t ts = decoded->best_effort_timestamp;
                if (ts != AV_NOPTS_VALUE) {
                    if (first == AV_NOPTS_VALUE) first = ts;
                    pts = base + av_rescale_q(ts - first, posterBase, m.codec->time_base);
                }
                // One picture per frame step; a faster poster loses the pictures in between.
                if (posterScaler && pts >= m.nextPts && av_frame_make_writable(m.frame) >= 0) {
                    sws_scale(posterScaler, decoded->data, decoded->linesize, 0, decoded->height, m.frame->data,
                              m.frame->linesize);
                    m.frame->pts = pts;
                    m.nextPts = pts + 1;
                    ok = m.Send(m.frame);
                }
                av_frame_unref(decoded);
            }
            sws_freeContext(posterScaler);
            av_frame_free(&decoded);
        }
    }
    // The calls stand left of && ok so that the flush, the trailer and the close run even after a
    // failure.
    ok = m.Send(nullptr) && ok;
    ok = av_write_trailer(m.format) >= 0 && ok;
    // The last buffered bytes reach the file only here: a full disk shows in the close.
    ok = avio_closep(&m.format->pb) >= 0 && ok;
    m.headerWritten = false;
    if (!ok) CaptureLog::Write("encoder: " + m.path + " was not finished cleanly");
    return ok;
}

} // namespace native
