/*
 * Writes an endlessly looping GIF in which each frame has its own palette, chosen by
 * libimagequant. Open creates the file with its header and loop block; then, on the worker thread,
 * EncodeFrame reduces one picture to palette indexes and writes its delay, palette and rows, and
 * Finish closes the file. Impl holds the library handles and one index buffer that is reused, so
 * frames are encoded one at a time. The destructor stops the worker before Impl is freed.
 */
#include "native/GifEncoder.h"

#include "native/CaptureLog.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace native {

namespace {

struct RowSource {
    const std::uint8_t* rgba;
    int width;
    int height;
};

// Rows bottom first in, top first out, every pixel opaque.
void ReadRow(liq_color rowOut[], int row, int width, void* user) {
    const auto* source = static_cast<const RowSource*>(user);
    // With a height of 3, output row 0 reads source row 2, and output row 2 reads source row 0.
    const std::uint8_t* in =
        source->rgba + static_cast<std::size_t>(source->height - 1 - row) * static_cast<std::size_t>(source->width) * 4;
    for (int x = 0; x < width; ++x, in += 4) rowOut[x] = liq_color{in[0], in[1], in[2], 255};
}

} // namespace

struct GifEncoder::Impl {
    std::string path;
    GifFileType* gif = nullptr;
    liq_attr* attr = nullptr;
    std::vector<std::uint8_t> indexes;

    // Cleans up after an Open that failed halfway or an encoder that never reached Finish; Finish
    // nulls gif, so the file is not closed twice.
    ~Impl() {
        if (gif) EGifCloseFile(gif, nullptr);
        if (attr) liq_attr_destroy(attr);
    }
};

// GIF delays are whole hundredths of a second: 30 frames a second give 3.33, rounded to 3, and 60
// give 1.67, rounded to 2. The rate is clamped to 1 to 100, so the delay lies between 1 and 100.
GifEncoder::GifEncoder(std::string path, int width, int height, int frameRate)
    : FrameEncoder(width, height), impl(std::make_unique<Impl>()),
      delay(std::max(1, static_cast<int>(std::lround(100.0 / std::clamp(frameRate, 1, 100))))) {
    impl->path = std::move(path);
}

GifEncoder::~GifEncoder() { Shutdown(); }

bool GifEncoder::Open(std::string& error) {
    // The format stores width and height as 16-bit numbers.
    if (Width() > 65535 || Height() > 65535) {
        error = "a GIF is at most 65535 pixels on a side";
        return false;
    }
    int code = 0;
    // The library's own open makes the file readable by its owner alone; a picture the user
    // saves gets the permissions every other file gets (0666 less the umask).
    const int fd = ::open(impl->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::string("cannot write ") + impl->path + ": " + std::strerror(errno);
        return false;
    }
    // Once this succeeds the GIF handle owns fd, so the later failures just return and leave the
    // closing to Impl's destructor.
    impl->gif = EGifOpenFileHandle(fd, &code);
    if (!impl->gif) {
        ::close(fd);
        error = std::string("cannot write ") + impl->path + ": " + GifErrorString(code);
        return false;
    }
    // True selects GIF89a, the version that has the extension blocks used for looping and delays.
    EGifSetGifVersion(impl->gif, true);
    if (EGifPutScreenDesc(impl->gif, Width(), Height(), 8, 0, nullptr) == GIF_ERROR) {
        error = std::string("cannot start the GIF: ") + GifErrorString(impl->gif->Error);
        return false;
    }
    // Loop forever.
    const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(impl->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(impl->gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(impl->gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(impl->gif) == GIF_ERROR) {
        error = "cannot write the GIF's loop block";
        return false;
    }
    impl->attr = liq_attr_create();
    if (!impl->attr) {
        error = "out of memory";
        return false;
    }
    liq_set_speed(impl->attr, 8);
    impl->indexes.resize(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()));
    return true;
}

bool GifEncoder::EncodeFrame(const std::uint8_t* rgba) {
    // The image keeps a pointer to this local and reads rows through it, so it must be destroyed
    // before the method returns.
    RowSource source{rgba, Width(), Height()};
    liq_image* image = liq_image_create_custom(impl->attr, ReadRow, &source, Width(), Height(), 0);
    liq_result* result = nullptr;
    bool ok = image && liq_image_quantize(image, impl->attr, &result) == LIQ_OK && result;
    if (ok) {
        liq_set_dithering_level(result, 0.8f);
        ok = liq_write_remapped_image(result, image, impl->indexes.data(), impl->indexes.size()) == LIQ_OK;
    }
    ColorMapObject* map = nullptr;
    if (ok) {
        const liq_palette* palette = liq_get_palette(result);
        // A GIF palette's size is a power of two: 5 colours go from 2 over 4 to 8, and the 3 spare
        // entries are filled with black, which no pixel's index refers to.
        int size = 2;
        while (size < static_cast<int>(palette->count)) size *= 2;
        map = GifMakeMapObject(size, nullptr);
        ok = map != nullptr;
        for (int i = 0; ok && i < size; ++i) {
            const liq_color c = i < static_cast<int>(palette->count) ? palette->entries[i] : liq_color{0, 0, 0, 255};
            map->Colors[i] = GifColorType{c.r, c.g, c.b};
        }
    }
    // The palette belongs to the result, so its colours had to be copied into the map before this.
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    if (!ok) {
        if (map) GifFreeMapObject(map);
        Fail("encoder: a GIF frame could not be quantised");
        return false;
    }

    GraphicsControlBlock control{};
    // Each frame is opaque and covers the whole picture, so the one before it need not be cleared.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it, so it has to be written first.
    ok = EGifPutExtension(impl->gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
         EGifPutImageDesc(impl->gif, 0, 0, Width(), Height(), false, map) != GIF_ERROR;
    for (int y = 0; ok && y < Height(); ++y) {
        ok = EGifPutLine(impl->gif, impl->indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()),
                         Width()) != GIF_ERROR;
    }
    // EGifPutImageDesc makes its own copy of the map, so this one is freed on success and failure
    // alike.
    GifFreeMapObject(map);
    if (!ok) Fail(std::string("encoder: cannot write a GIF frame: ") + GifErrorString(impl->gif->Error));
    return ok;
}

bool GifEncoder::Finish(const std::string& endFrameVideo) {
    if (!endFrameVideo.empty()) CaptureLog::Write("encoder: an animated image takes no end-frame video");
    if (!impl->gif) return false;
    int code = 0;
    const bool ok = EGifCloseFile(impl->gif, &code) != GIF_ERROR;
    impl->gif = nullptr;
    if (!ok) CaptureLog::Write(std::string("encoder: cannot finish the GIF: ") + GifErrorString(code));
    // A file that closes well still counts as failed if an earlier frame did.
    return ok && !Failed();
}

} // namespace native
