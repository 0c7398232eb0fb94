/*
 * Collects inputs by index, then does the whole join in Mux: output streams are made, each sound
 * is encoded into memory, and only then is a temporary file opened and filled with packets,
 * earliest first. VideoSource reads one packet ahead from its segment files and AudioTrack holds a
 * finished queue, so the write loop just compares their heads. PrepareAudio can run earlier and
 * leaves an unfinished track in a process-wide slot behind a mutex, which AudioTrackFor takes or
 * drops. Inputs must be added before Mux, and a segment needs its video input to exist.
 */
#include "native/MediaMuxer.h"

#include "native/AvError.h"
#include "native/CaptureLog.h"
#include "native/MediaAudioReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace native {

namespace {

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The stream parameters of an opened video file. An MP4's header describes its video whole
// (codec, size, the decoder's setup): probing it would decode frames, some 10 ms a segment.
bool ReadVideoInfo(AVFormatContext* input) {
    const int s = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecParameters* p = s >= 0 ? input->streams[s]->codecpar : nullptr;
    // FFmpeg names this demuxer with a comma-separated list of formats, so the name is searched
    // for mp4 and not compared with it. Other containers, and headers that lack any of these
    // values, go through the slower probing.
    const bool described = p && std::string_view(input->iformat->name).find("mp4") != std::string_view::npos &&
                           p->codec_id != AV_CODEC_ID_NONE && p->width > 0 && p->height > 0 && p->extradata_size > 0;
    return described || avformat_find_stream_info(input, nullptr) >= 0;
}

// One copied video stream, read from its segments in turn.
struct VideoSource {
    std::vector<std::string> paths;
    std::size_t segment = 0;
    AVFormatContext* input = nullptr;
    int stream = -1;
    AVStream* output = nullptr;
    // The packet read but not yet written. Its timestamps are in the time base of the segment open
    // now, with offset already added.
    PacketPtr next{av_packet_alloc()};
    bool ended = false;
    // Added to the timestamps of the open segment, in its time base: where the ones before ended.
    std::int64_t offset = 0;
    // The furthest end (pts + duration, offset included) of a packet so far, in the open segment's
    // time base.
    std::int64_t end = 0;
    // Stays empty at the plain end of the last segment. This is how Mux tells an end from a
    // segment that could not be joined, as Advance returns false for both.
    std::string error;

    ~VideoSource() { avformat_close_input(&input); }

    // Belongs to the open segment and may change whenever Advance moves to the next one, so a
    // packet must be rescaled before the following Advance.
    AVRational TimeBase() const { return input->streams[stream]->time_base; }

    // Closes the segment open before, which frees its streams and their parameters. Anything still
    // needed from them has to be copied first, as NextSegment does. The stream index is looked up
    // anew, since it may differ from file to file.
    bool Open(std::size_t index) {
        avformat_close_input(&input);
        const std::string& path = paths[index];
        if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0 || !ReadVideoInfo(input) ||
            (stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0) {
            error = "cannot read the video of " + path;
            return false;
        }
        return true;
    }

    // The segments are joined without re-encoding: each must have the first one's parameters.
    static bool Alike(const AVCodecParameters& a, const AVCodecParameters& b) {
        return a.codec_id == b.codec_id && a.width == b.width && a.height == b.height && a.format == b.format &&
               a.extradata_size == b.extradata_size &&
               (a.extradata_size == 0 || std::equal(a.extradata, a.extradata + a.extradata_size, b.extradata));
    }

    // The next segment, its timestamps after the end of the one before; false when there is none
    // or it cannot be joined (error says why).
    bool NextSegment() {
        if (segment + 1 >= paths.size()) return false;
        // The time base and parameters are taken now because Open closes the file they live in.
        // Each segment is compared with the one before it, which already matched its own
        // predecessor, so all of them match the first.
        const AVRational before = TimeBase();
        AVCodecParameters* first = avcodec_parameters_alloc();
        if (!first || avcodec_parameters_copy(first, input->streams[stream]->codecpar) < 0) {
            avcodec_parameters_free(&first);
            error = "out of memory";
            return false;
        }
        ++segment;
        const bool opened = Open(segment);
        const bool alike = opened && Alike(*first, *input->streams[stream]->codecpar);
        avcodec_parameters_free(&first);
        if (!opened) return false;
        if (!alike) {
            error = "the segment " + paths[segment] + " is not encoded like the first one";
            return false;
        }
        // The end is carried over into the new file's units: 90000 at 1/90000 s becomes 15360 at
        // 1/15360 s. Starting end there as well keeps it right even for a segment that has no
        // packets.
        offset = av_rescale_q(end, before, TimeBase());
        end = offset;
        return true;
    }

    // Reads ahead to the next packet of the stream, across segments; false at the end.
    bool Advance() {
        while (!ended) {
            // Drops the packet held so far, which also clears one of another stream before the
            // next read.
            av_packet_unref(next.get());
            if (av_read_frame(input, next.get()) < 0) {
                // Any read failure counts as the end of the segment. A joined segment sends the
                // loop round again to read its first packet.
                if (NextSegment()) continue;
                ended = true;
                break;
            }
            if (next->stream_index != stream) continue;
            if (next->pts != AV_NOPTS_VALUE) next->pts += offset;
            if (next->dts != AV_NOPTS_VALUE) next->dts += offset;
            // Packets come in decoding order, so a later one may be shown earlier and the maximum
            // has to be kept. With pts 3000 and duration 1000 followed by pts 1000 and duration
            // 1000, end stays at 4000.
            if (next->pts != AV_NOPTS_VALUE) end = std::max(end, next->pts + std::max<std::int64_t>(next->duration, 0));
            return true;
        }
        return false;
    }
};

// One audio input encoded to AAC beforehand; its packets wait in order.
struct AudioTrack {
    AVStream* output = nullptr;
    // Stays open after the packets are made: a prepared track goes on encoding with it, and Mux
    // reads the stream parameters and time base from it.
    AVCodecContext* codec = nullptr;
    std::vector<PacketPtr> packets;
    std::size_t sent = 0;

    ~AudioTrack() { avcodec_free_context(&codec); }
};

// Sends one frame and queues every packet the encoder has ready, which may be none, as it can hold
// frames back. A null frame flushes it, and after that the encoder takes no more frames.
bool Encode(AudioTrack& track, AVFrame* frame) {
    if (avcodec_send_frame(track.codec, frame) < 0) return false;
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        const int rc = avcodec_receive_packet(track.codec, packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        track.packets.push_back(std::move(packet));
    }
}

// Encodes the sound of path from frame `from` (a multiple of the codec's frame size, where an
// earlier call stopped) to frame `to` at the latest; `finish` encodes the rest of a last partial
// frame and flushes the encoder. `reached` says where the sound read ended. Stopping at a frame
// boundary and going on later gives the same packets as one call.
bool EncodeAudio(const std::string& path, std::int64_t from, std::int64_t to, bool finish, AudioTrack& track,
                 std::int64_t& reached, std::string& error) {
    MediaAudioReader reader;
    // The two planes and the float format match the FIFO and the encoder, so samples are copied
    // without another conversion.
    if (!reader.Open(path, MediaMuxer::AUDIO_RATE, 2, MediaAudioReader::Format::FloatPlanar, error)) return false;
    AVAudioFifo* fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096);
    AVFrame* frame = av_frame_alloc();
    const int frameSize = track.codec->frame_size > 0 ? track.codec->frame_size : 1024;
    std::int64_t position = 0;
    // Counting on from the earlier stop keeps the timestamps continuous when an encoder is
    // resumed. The sound itself is decoded again from its start, and the sink skips what was
    // already encoded.
    std::int64_t pts = from;
    bool ok = fifo && frame;

    auto emit = [&](int count) {
        // The encoder may still hold the last buffer, so each frame gets a new one. The count,
        // format and layout must be set first, because av_frame_get_buffer works out the size from
        // them.
        av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = MediaMuxer::AUDIO_RATE;
        av_channel_layout_copy(&frame->ch_layout, &track.codec->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), count) != count) return false;
        frame->pts = pts;
        pts += count;
        return Encode(track, frame);
    };

    if (ok) {
        std::string readError;
        reader.ReadAll(
            [&](const std::uint8_t* const* planes, int frames) {
                // Cuts each decoded block to the range between from and to. With from 1024 and
                // blocks of 1000 frames, the first block is skipped whole, and the second loses 24
                // frames and keeps 976, leaving position at 2000.
                const std::int64_t skip = std::clamp<std::int64_t>(from - position, 0, frames);
                const std::int64_t keep = std::min<std::int64_t>(frames - skip, to - position - skip);
                position += skip;
                // Nothing to keep means either that the block lies before from, so reading goes
                // on, or that to has been reached, so the reader is told to stop.
                if (keep <= 0) return position < to;
                // The samples are planar floats, so the same number of bytes is skipped in both
                // planes.
                std::vector<void*> at = {const_cast<std::uint8_t*>(planes[0]) + skip * sizeof(float),
                                         const_cast<std::uint8_t*>(planes[1]) + skip * sizeof(float)};
                if (av_audio_fifo_write(fifo, at.data(), static_cast<int>(keep)) < keep) {
                    ok = false;
                    return false;
                }
                position += keep;
                while (ok && av_audio_fifo_size(fifo) >= frameSize) ok = emit(frameSize);
                return ok && position < to;
            },
            readError);
        // A stop by the sink leaves readError empty, so only a real decoding failure is logged. It
        // does not fail the call: the sound decoded up to there is still encoded.
        if (!readError.empty()) CaptureLog::Write("muxer: " + readError + "; the sound ends there");
        if (finish) {
            // The last frame may be shorter than the codec's frame size. It has to go in before
            // the null frame that flushes the encoder.
            if (ok && av_audio_fifo_size(fifo) > 0) ok = emit(av_audio_fifo_size(fifo));
            ok = ok && Encode(track, nullptr);
        } else if (ok && av_audio_fifo_size(fifo) > 0) {
            // Samples left over here would be lost to a later resume, which starts reading at
            // reached. This happens, for example, when the sound is shorter than to and ends
            // inside a frame.
            error = "the sound of " + path + " did not stop on a frame boundary";
            ok = false;
        }
    }
    reached = position;
    av_frame_free(&frame);
    if (fifo) av_audio_fifo_free(fifo);
    if (!ok && error.empty()) error = "cannot encode the sound of " + path;
    return ok;
}

// An AAC encoder for an MP4, with no packets yet.
std::unique_ptr<AudioTrack> OpenAudioTrack(bool globalHeader, std::string& error) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) {
        error = "no AAC encoder";
        return nullptr;
    }
    auto track = std::make_unique<AudioTrack>();
    track->codec = avcodec_alloc_context3(aac);
    if (!track->codec) {
        error = "out of memory";
        return nullptr;
    }
    track->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    track->codec->sample_rate = MediaMuxer::AUDIO_RATE;
    av_channel_layout_default(&track->codec->ch_layout, 2);
    track->codec->bit_rate = MediaMuxer::AUDIO_BIT_RATE;
    track->codec->time_base = AVRational{1, MediaMuxer::AUDIO_RATE};
    // Puts the codec setup in the context's extradata and not in the packets. It must be set
    // before the encoder is opened, so a prepared track can only serve an output that wants the
    // same.
    if (globalHeader) track->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(track->codec, aac, nullptr) < 0) {
        error = "cannot open the AAC encoder";
        return nullptr;
    }
    return track;
}

// Rounds to the nearest frame and caps the length: 1.5 seconds give 66150 frames. Preparing and
// muxing both use it, so equal lengths give equal counts.
std::int64_t MaxAudioFrames(double seconds) {
    return static_cast<std::int64_t>(std::min<double>(seconds, MediaMuxer::MAX_AUDIO_SECONDS) * MediaMuxer::AUDIO_RATE + 0.5);
}

// Asks the format for the same flag that Mux later reads from its output, as no output exists yet
// when sound is prepared.
bool Mp4WantsGlobalHeader() {
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    return mp4 && (mp4->flags & AVFMT_GLOBALHEADER);
}

// The beginning of one sound encoded ahead of its mux, with what identifies the file it was made
// from; the encoder is left open where it stopped.
struct PreparedAudio {
    std::mutex mutex;
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    // How many frames are already encoded, and so the from of the call that goes on with the
    // track.
    std::int64_t frames = 0;
    std::unique_ptr<AudioTrack> track;
};

// One slot for the whole process, made on first use. Its mutex must be held while the other
// members are read or changed.
PreparedAudio& Prepared() {
    static PreparedAudio prepared;
    return prepared;
}

bool Identify(const std::string& path, std::uintmax_t& size, std::filesystem::file_time_type& written) {
    std::error_code ec;
    size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    written = std::filesystem::last_write_time(path, ec);
    return !ec;
}

// The sound of path as AAC, at most maxFrames of it: the prepared beginning, when there is one of
// this file unchanged that the cut doesn't fall in, finished; else encoded whole.
std::unique_ptr<AudioTrack> AudioTrackFor(const std::string& path, std::int64_t maxFrames, bool globalHeader,
                                          std::string& error) {
    std::unique_ptr<AudioTrack> track;
    std::int64_t from = 0;
    {
        PreparedAudio& p = Prepared();
        std::lock_guard lock(p.mutex);
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written;
        // The prepared frames cannot be taken back out of the encoder, so a track that reaches
        // past maxFrames is no use. Size and write time show whether the file was changed since.
        if (p.track && p.path == path && Identify(path, size, written) && size == p.size && written == p.written &&
            p.frames <= maxFrames && ((p.track->codec->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0) == globalHeader) {
            track = std::move(p.track);
            from = p.frames;
        }
        // The slot is emptied whether or not the track fitted. The encoding below runs after the
        // lock is released, so a PrepareAudio on another thread is not held up by it.
        p.track.reset();
    }
    if (!track) track = OpenAudioTrack(globalHeader, error);
    std::int64_t reached = 0;
    if (!track || !EncodeAudio(path, from, maxFrames, true, *track, reached, error)) return nullptr;
    return track;
}

} // namespace

bool MediaMuxer::PrepareAudio(const std::string& path, double seconds, std::string& error) {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    // The file is identified before it is encoded, so a change made meanwhile shows as a different
    // size or time when the track is to be used.
    if (!Identify(path, size, written)) {
        error = "cannot read " + path;
        return false;
    }
    std::unique_ptr<AudioTrack> track = OpenAudioTrack(Mp4WantsGlobalHeader(), error);
    if (!track) return false;
    // Up to a frame boundary a margin before the expected end, where the film's cut can't fall.
    const int frameSize = track->codec->frame_size > 0 ? track->codec->frame_size : 1024;
    // For 10 seconds this is 441000 - 44100 = 396900 frames, and with a frame size of 1024 it is
    // rounded down to 387 * 1024 = 396288. A film of a second or less gives 0, and nothing is
    // encoded ahead.
    const std::int64_t ahead = std::max<std::int64_t>(0, MaxAudioFrames(seconds) - PREPARED_MARGIN_SECONDS * AUDIO_RATE);
    const std::int64_t to = ahead / frameSize * frameSize;
    std::int64_t reached = 0;
    if (!EncodeAudio(path, 0, to, false, *track, reached, error)) return false;
    PreparedAudio& p = Prepared();
    // Locked only to store the result, not during the encoding. A track prepared before and not
    // used is replaced.
    std::lock_guard lock(p.mutex);
    p.path = path;
    p.size = size;
    p.written = written;
    p.frames = reached;
    p.track = std::move(track);
    return true;
}

// An index can be taken once; a second path for it is refused and the first stays. The first input
// added serves as the base until one marked as base takes its place.
bool MediaMuxer::AddVideoInput(const std::string& path, int index, bool isBase) {
    if (path.empty() || videoInputs.count(index)) return false;
    videoInputs[index] = {path};
    if (isBase || baseVideo < 0) baseVideo = index;
    return true;
}

bool MediaMuxer::AddVideoSegment(const std::string& path, int index) {
    auto it = videoInputs.find(index);
    if (path.empty() || it == videoInputs.end()) return false;
    it->second.push_back(path);
    return true;
}

bool MediaMuxer::AddAudioInput(const std::string& path, int index, bool) {
    if (path.empty() || audioInputs.count(index)) return false;
    audioInputs[index] = path;
    return true;
}

bool MediaMuxer::Mux(const std::string& outputPath, std::string& error) {
    if (videoInputs.empty()) {
        error = "no video input";
        return false;
    }
    // Written beside the target under another name, so an unfinished film never stands at
    // outputPath and the final rename stays in one directory.
    const std::string partial = outputPath + ".part.mp4";
    AVFormatContext* output = nullptr;
    if (int rc = avformat_alloc_output_context2(&output, nullptr, "mp4", partial.c_str()); rc < 0 || !output) {
        error = "cannot make " + outputPath + ": " + AvError(rc);
        return false;
    }
    std::vector<std::unique_ptr<VideoSource>> videos;
    std::vector<std::unique_ptr<AudioTrack>> audios;
    bool ok = true;
    // Infinity stands for an unknown length, and the sound is then limited by MAX_AUDIO_SECONDS
    // alone.
    double baseSeconds = std::numeric_limits<double>::infinity();

    for (const auto& [index, paths] : videoInputs) {
        auto source = std::make_unique<VideoSource>();
        source->paths = paths;
        if (!source->Open(0)) {
            error = source->error;
            ok = false;
            break;
        }
        AVStream* in = source->input->streams[source->stream];
        source->output = avformat_new_stream(output, nullptr);
        if (!source->output || avcodec_parameters_copy(source->output->codecpar, in->codecpar) < 0) {
            error = "cannot copy the video of " + paths.front();
            ok = false;
            break;
        }
        // The tag belongs to the source container and may not be valid in an MP4. Zero lets the
        // muxer choose its own.
        source->output->codecpar->codec_tag = 0;
        source->output->time_base = in->time_base;
        source->output->avg_frame_rate = in->avg_frame_rate;
        if (index == baseVideo) {
            // The length of every segment together; the last ones are looked at without their packets.
            double seconds = 0.0;
            for (std::size_t i = 0; i < paths.size() && std::isfinite(seconds); ++i) {
                AVFormatContext* probe = nullptr;
                double length = -1.0;
                if (avformat_open_input(&probe, paths[i].c_str(), nullptr, nullptr) >= 0 && ReadVideoInfo(probe)) {
                    const int s = av_find_best_stream(probe, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
                    const AVStream* v = s >= 0 ? probe->streams[s] : nullptr;
                    // The stream's own duration is preferred, as the file's may include other
                    // streams.
                    if (v && v->duration != AV_NOPTS_VALUE && v->duration > 0) {
                        length = static_cast<double>(v->duration) * av_q2d(v->time_base);
                    } else if (probe->duration > 0) {
                        length = static_cast<double>(probe->duration) / AV_TIME_BASE;
                    }
                }
                avformat_close_input(&probe);
                // One segment of unknown length makes the total unknown and ends the loop.
                // Segments of 4 and 3.5 seconds give 7.5 seconds, or 330750 frames of sound.
                seconds = length >= 0.0 ? seconds + length : std::numeric_limits<double>::infinity();
            }
            baseSeconds = seconds;
        }
        videos.push_back(std::move(source));
    }

    for (auto it = audioInputs.begin(); ok && it != audioInputs.end(); ++it) {
        const std::int64_t maxFrames = MaxAudioFrames(std::isfinite(baseSeconds) ? baseSeconds : MAX_AUDIO_SECONDS);
        std::unique_ptr<AudioTrack> track =
            AudioTrackFor(it->second, maxFrames, (output->oformat->flags & AVFMT_GLOBALHEADER) != 0, error);
        if (!track) {
            ok = false;
            break;
        }
        track->output = avformat_new_stream(output, nullptr);
        if (!track->output || avcodec_parameters_from_context(track->output->codecpar, track->codec) < 0) {
            ok = false;
            break;
        }
        track->output->time_base = track->codec->time_base;
        audios.push_back(std::move(track));
    }

    // Opened only after all sound is encoded, so an input that fails before this point creates no
    // file.
    if (ok && avio_open(&output->pb, partial.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = "cannot write " + outputPath;
        ok = false;
    }
    if (ok && avformat_write_header(output, nullptr) < 0) {
        error = "cannot start " + outputPath;
        ok = false;
    }
    if (ok) {
        // Each source needs its first packet in hand before the times can be compared.
        for (auto& v : videos) v->Advance();
        // Packets go out in time order across all streams.
        for (;;) {
            double best = std::numeric_limits<double>::infinity();
            VideoSource* video = nullptr;
            AudioTrack* audio = nullptr;
            for (auto& v : videos) {
                if (v->ended) continue;
                // Decoding time is compared because that is the order packets are stored in. A
                // packet with neither timestamp counts as time 0.
                const std::int64_t ts = v->next->dts != AV_NOPTS_VALUE ? v->next->dts : v->next->pts;
                const double t = ts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(ts) * av_q2d(v->TimeBase());
                // The comparison is strict, so at equal times video goes before audio and a lower
                // index before a higher one.
                if (t < best) best = t, video = v.get(), audio = nullptr;
            }
            for (auto& a : audios) {
                if (a->sent >= a->packets.size()) continue;
                const AVPacket* p = a->packets[a->sent].get();
                const double t = static_cast<double>(p->dts) * av_q2d(a->codec->time_base);
                if (t < best) best = t, audio = a.get(), video = nullptr;
            }
            if (!video && !audio) break;
            if (video) {
                AVPacket* p = video->next.get();
                // The muxer may have changed the stream's time base while writing the header, so
                // the scale is read from the output stream at each write.
                av_packet_rescale_ts(p, video->TimeBase(), video->output->time_base);
                p->stream_index = video->output->index;
                p->pos = -1;
                // Writing takes over the packet's data and leaves the packet blank, so Advance can
                // fill it again.
                if (av_interleaved_write_frame(output, p) < 0) ok = false;
                if (ok && !video->Advance() && !video->error.empty()) {
                    error = video->error;
                    ok = false;
                    break;
                }
            } else {
                AVPacket* p = audio->packets[audio->sent++].get();
                av_packet_rescale_ts(p, audio->codec->time_base, audio->output->time_base);
                p->stream_index = audio->output->index;
                if (av_interleaved_write_frame(output, p) < 0) ok = false;
            }
            if (!ok) {
                error = "cannot write " + outputPath;
                break;
            }
        }
        // Also runs after a failed write, since the header was written; the error reported first
        // is then kept.
        if (av_write_trailer(output) < 0 && ok) {
            error = "cannot finish " + outputPath;
            ok = false;
        }
    }
    videos.clear();
    audios.clear();
    // Closing flushes the last data, and it has to happen before the file is renamed.
    if (output->pb) avio_closep(&output->pb);
    avformat_free_context(output);
    std::error_code ec;
    if (ok) std::filesystem::rename(partial, outputPath, ec);
    if (!ok || ec) {
        std::filesystem::remove(partial, ec);
        if (ok) error = "cannot write " + outputPath;
        return false;
    }
    return true;
}

} // namespace native
