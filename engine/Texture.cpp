/*
 * Holds pixel data in main memory and moves it to and from the render device. Texture2D edits its
 * bytes through Encode and Decode and counts each change in pixelVersion_; Apply uploads them and
 * may then release the main memory copy. RenderTexture has no such bytes: its device storage is
 * made by Create and dropped by Release, and changing its size, depth or sample count drops it
 * too. Temporary render textures come from a shared pool that owns them and hands out raw pointers
 * until they are given back.
 */
#include "engine/Texture.h"

#include "engine/Graphics.h"
#include "engine/JpegCodec.h"
#include "engine/Log.h"
#include "engine/PngCodec.h"
#include "engine/RenderBackend.h"
#include "engine/Time.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// ---- Texture ----

Texture::Texture(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), handle_(HandleTable::Acquire(this)) {}
Texture::~Texture() { HandleTable::Release(handle_); }

void Texture::SetGpu(std::unique_ptr<detail::GpuObject> gpu) const { gpu_ = std::move(gpu); }

std::uintptr_t Texture::GetNativeTexturePtr() const { return detail::Device().NativeHandle(*this); }

// ---- Texture2D ----

namespace {
float ToFloat(std::uint8_t v) { return static_cast<float>(v) / 255.0f; }
// Clamps first, so values outside 0 to 1 cannot wrap around in the byte. Halves go to the even
// neighbour: 0.5 becomes 127.5 and is stored as 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Mathf::RoundToEven(Mathf::Clamp01(v) * 255.0f)); }
} // namespace

// Zero stands for a block-compressed format, which has no whole pixel to address. IsCompressed
// depends on this, so a new uncompressed format needs its own case here.
int Texture2D::BytesPerPixel(TextureFormat format) {
    switch (format) {
    case TextureFormat::RGB24: return 3;
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32: return 4;
    case TextureFormat::RGBAFloat: return 16;
    case TextureFormat::RFloat: return 4;
    case TextureFormat::Alpha8: return 1;
    default: return 0;
    }
}

bool Texture2D::IsCompressed(TextureFormat format) { return BytesPerPixel(format) == 0; }

int Texture2D::MipCount(int width, int height, bool mipChain) {
    if (!mipChain) return 1;
    int n = 1;
    // Halves the longer side until it reaches 1, counting level 0 as well: 256 x 64 gives 9
    // levels, and 5 x 3 gives 3 (sides 5, 2, 1).
    for (int side = std::max(width, height); side > 1; side /= 2) ++n;
    return n;
}

std::size_t Texture2D::LevelSize(TextureFormat format, int width, int height) {
    const auto w = static_cast<std::size_t>(std::max(width, 1)), h = static_cast<std::size_t>(std::max(height, 1));
    // Partly covered blocks count as whole ones: a 5 x 5 DXT1 level takes 2 x 2 blocks of 8 bytes,
    // 32 in all.
    auto blocks = [&](std::size_t blockBytes, std::size_t bw, std::size_t bh) {
        return ((w + bw - 1) / bw) * ((h + bh - 1) / bh) * blockBytes;
    };
    switch (format) {
    case TextureFormat::ETC_RGB4:
    case TextureFormat::DXT1: return blocks(8, 4, 4);
    case TextureFormat::ETC2_RGBA8:
    case TextureFormat::DXT5: return blocks(16, 4, 4);
    case TextureFormat::ASTC_6x6: return blocks(16, 6, 6);
    // Four bits per pixel, with each side counted as at least 8, so the smallest level takes 32
    // bytes.
    case TextureFormat::PVRTC_RGBA4: return std::max<std::size_t>(w, 8) * std::max<std::size_t>(h, 8) / 2;
    default: return w * h * static_cast<std::size_t>(BytesPerPixel(format));
    }
}

std::size_t Texture2D::RawDataSize(TextureFormat format, int width, int height, bool mipChain) {
    // Uncompressed textures keep only level 0 in memory, whatever mipChain says. Compressed ones
    // hold the full chain: DXT1 at 8 x 8 needs 32 + 8 + 8 + 8 = 56 bytes.
    if (!IsCompressed(format)) return LevelSize(format, width, height);
    std::size_t total = 0;
    const int levels = MipCount(width, height, mipChain);
    for (int level = 0; level < levels; ++level) {
        total += LevelSize(format, std::max(width >> level, 1), std::max(height >> level, 1));
    }
    return total;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(width, height), format_(format), mipChain_(mipChain) {
    // Uses Width() and Height() rather than the parameters because the base constructor has raised
    // them to at least 1.
    data_.assign(RawDataSize(format, Width(), Height(), mipChain), 0);
}

Texture2D::~Texture2D() = default;

// Replaces size, format and pixels in place, so pointers to the texture stay good. The old pixels
// are lost, the new ones start as zero bytes, and a texture released by Apply becomes readable
// again. No upload is made here; LoadImage, for one, calls Apply afterwards.
bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
    SetSize(std::max(width, 1), std::max(height, 1));
    format_ = format;
    mipChain_ = mipChain;
    readable_ = true;
    data_.assign(RawDataSize(format, Width(), Height(), mipChain), 0);
    ++pixelVersion_;
    return true;
}

// Byte position of a pixel, with rows packed without padding. It does no range check, so callers
// clip or clamp first. In a 4-wide RGB24 texture, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
std::size_t Texture2D::Offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(BytesPerPixel(format_));
}

Color Texture2D::Decode(std::size_t o) const {
    const std::uint8_t* p = data_.data() + o;
    switch (format_) {
    case TextureFormat::RGB24: return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), 1.0f};
    case TextureFormat::RGBA32: return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
    case TextureFormat::RGBAFloat: {
        float f[4];
        // Copied rather than read through a float pointer, since the storage is plain bytes.
        std::memcpy(f, p, sizeof f);
        return {f[0], f[1], f[2], f[3]};
    }
    case TextureFormat::RFloat: {
        float f;
        std::memcpy(&f, p, sizeof f);
        // Channels the format lacks read as 0 and alpha as 1; Alpha8 below reads as white with its
        // own alpha.
        return {f, 0.0f, 0.0f, 1.0f};
    }
    case TextureFormat::ARGB32: return {ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3]), ToFloat(p[0])};
    case TextureFormat::Alpha8: return {1.0f, 1.0f, 1.0f, ToFloat(p[0])};
    default: return {};
    }
}

// Inverse of Decode, so both need the same byte order for each format. Byte formats clamp to 0 to
// 1 through ToByte, while the float formats store the value as given. Callers raise pixelVersion_
// themselves, once per edit rather than per pixel.
void Texture2D::Encode(std::size_t o, const Color& c) {
    std::uint8_t* p = data_.data() + o;
    switch (format_) {
    case TextureFormat::RGB24:
        p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b);
        break;
    case TextureFormat::RGBA32:
        p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
        break;
    case TextureFormat::RGBAFloat: {
        float f[4] = {c.r, c.g, c.b, c.a};
        std::memcpy(p, f, sizeof f);
        break;
    }
    case TextureFormat::RFloat: std::memcpy(p, &c.r, sizeof c.r); break;
    case TextureFormat::ARGB32:
        p[0] = ToByte(c.a), p[1] = ToByte(c.r), p[2] = ToByte(c.g), p[3] = ToByte(c.b);
        break;
    case TextureFormat::Alpha8: p[0] = ToByte(c.a); break;
    default: break;
    }
}

bool Texture2D::CheckReadable() const {
    // Tested before readable_ so that a compressed texture gets the fitting message; it fails here
    // even while its bytes are still in memory.
    if (IsCompressed(format_)) {
        Log::Error("Texture '" + Name() + "' is compressed: its pixels cannot be read or written");
        return false;
    }
    if (readable_) return true;
    Log::Error("Texture '" + Name() + "' is not readable: its pixels were released by Apply");
    return false;
}

Color Texture2D::GetPixel(int x, int y) const {
    if (!CheckReadable()) return {};
    // Coordinates outside the texture read the nearest edge pixel, which GetPixelBilinear relies
    // on for its neighbours. SetPixel, in contrast, ignores them.
    x = std::clamp(x, 0, Width() - 1);
    y = std::clamp(y, 0, Height() - 1);
    return Decode(Offset(x, y));
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (!CheckReadable() || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    Encode(Offset(x, y), c);
    ++pixelVersion_;
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    // Checked once here, otherwise each of the four GetPixel calls would log the same error.
    if (!CheckReadable()) return {};
    // Pixel centres lie at half steps, hence the 0.5: with width 4, u = 0.5 gives fx = 1.5, an
    // even mix of columns 1 and 2.
    float fx = u * static_cast<float>(Width()) - 0.5f, fy = v * static_cast<float>(Height()) - 0.5f;
    // Floor, not a plain cast, which would round negative values towards zero: u = 0 gives fx =
    // -0.5, x0 = -1 and a weight of 0.5, and both columns then clamp to column 0.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    Color a = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color b = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(a, b, ty);
}

std::vector<Color> Texture2D::GetPixels() const { return GetPixels(0, 0, Width(), Height()); }

std::vector<Color> Texture2D::GetPixels(int x, int y, int w, int h) const {
    if (!CheckReadable()) return {};
    // A block must lie wholly inside and is not clipped. A width or height of 0 passes and gives
    // an empty result.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > Width() || y + h > Height()) {
        Log::Error("Texture '" + Name() + "': GetPixels block outside the texture");
        return {};
    }
    std::vector<Color> out;
    out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) out.push_back(Decode(Offset(x + i, y + j)));
    }
    return out;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    if (!CheckReadable()) return {};
    std::vector<Color32> out;
    out.reserve(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()));
    // The two common byte formats are copied without a detour through floats; the others go
    // through GetPixels and are converted to bytes per colour.
    if (format_ == TextureFormat::RGBA32) {
        for (std::size_t o = 0; o < data_.size(); o += 4) out.emplace_back(data_[o], data_[o + 1], data_[o + 2], data_[o + 3]);
    } else if (format_ == TextureFormat::RGB24) {
        for (std::size_t o = 0; o < data_.size(); o += 3) out.emplace_back(data_[o], data_[o + 1], data_[o + 2], 255);
    } else {
        for (const Color& c : GetPixels()) out.emplace_back(c);
    }
    return out;
}

bool Texture2D::SetPixels(const std::vector<Color>& colors) { return SetPixels(0, 0, Width(), Height(), colors); }

bool Texture2D::SetPixels(int x, int y, int w, int h, const std::vector<Color>& colors) {
    if (!CheckReadable()) return false;
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > Width() || y + h > Height()) {
        Log::Error("Texture '" + Name() + "': SetPixels block outside the texture");
        return false;
    }
    // Checked before the first write, so a wrong count leaves the pixels and the version
    // untouched.
    if (colors.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        Log::Error("Texture '" + Name() + "': SetPixels needs " + std::to_string(w * h) + " colours, got " +
                   std::to_string(colors.size()));
        return false;
    }
    std::size_t k = 0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) Encode(Offset(x + i, y + j), colors[k++]);
    }
    ++pixelVersion_;
    return true;
}

bool Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    if (!CheckReadable()) return false;
    if (colors.size() != static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height())) {
        Log::Error("Texture '" + Name() + "': SetPixels32 needs one colour per pixel");
        return false;
    }
    if (format_ == TextureFormat::RGBA32) {
        // The size check above makes both buffers equally long, and Color32 has the same r, g, b,
        // a byte order as this format.
        std::memcpy(data_.data(), colors.data(), data_.size());
    } else {
        for (std::size_t i = 0; i < colors.size(); ++i) {
            // Rows have no padding, so pixel i starts at i times the pixel size.
            Encode(i * static_cast<std::size_t>(BytesPerPixel(format_)), Color(colors[i]));
        }
    }
    ++pixelVersion_;
    return true;
}

// Skips CheckReadable on purpose of use: compressed textures are filled this way, and one whose
// pixels were released becomes readable again. The byte count must match RawDataSize exactly, for
// example 24 for RGB24 at 4 x 2; otherwise nothing changes.
bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> bytes) {
    const std::size_t need = RawDataSize(format_, Width(), Height(), mipChain_);
    if (bytes.size() != need) {
        Log::Error("Texture '" + Name() + "': raw data of " + std::to_string(bytes.size()) + " bytes, " +
                   std::to_string(need) + " expected");
        return false;
    }
    data_.assign(bytes.begin(), bytes.end());
    readable_ = true;
    ++pixelVersion_;
    return true;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    (void)updateMipmaps;  // mipmaps are always rebuilt from level 0 when the texture has a chain
    // Once the pixels are released there is nothing to upload, so further calls leave the device
    // copy alone. Testing the flag instead of calling CheckReadable lets compressed textures
    // through.
    if (readable_) {
        detail::Device().UploadTexture(*this);
        // Records which edit the device now holds; a later change raises pixelVersion_ past it.
        appliedVersion_ = pixelVersion_;
    }
    if (makeNoLongerReadable) {
        readable_ = false;
        data_.clear();
        // clear() keeps the capacity, so this asks for the memory itself to be given back.
        data_.shrink_to_fit();
    }
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
    std::string error;
    std::optional<Image> image;
    // Data not recognised as JPEG is tried as PNG. If decoding fails, the old pixels, size and
    // format remain.
    bool jpeg = JpegCodec::IsJpeg(bytes);
    image = jpeg ? JpegCodec::Decode(bytes, &error) : PngCodec::Decode(bytes, &error);
    if (!image) {
        Log::Error("Texture '" + Name() + "': cannot load the image: " + error);
        return false;
    }
    // Done before SetFromImage so that the sizes already match there; otherwise it would
    // reinitialise with the default format and lose the choice made here. It also makes a released
    // texture writable again, and the mip setting is kept.
    Reinitialize(image->Width(), image->Height(), jpeg ? TextureFormat::RGB24 : TextureFormat::RGBA32, mipChain_);
    SetFromImage(*image);
    Apply(true, markNonReadable);
    return true;
}

Image Texture2D::ToImage() const {
    if (!CheckReadable()) return {};
    Image image(Width(), Height());
    std::vector<Color32> px = GetPixels32();
    for (int y = 0; y < Height(); ++y) {
        // Row y of the texture becomes row y of the image, with no vertical flip.
        std::memcpy(image.Row(y), px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()),
                    static_cast<std::size_t>(Width()) * sizeof(Color32));
    }
    return image;
}

void Texture2D::SetFromImage(const Image& image) {
    // A size mismatch also resets format and mip setting to the defaults of Reinitialize; with
    // equal sizes both are kept and the colours are converted to the current format.
    if (image.Width() != Width() || image.Height() != Height()) Reinitialize(image.Width(), image.Height());
    SetPixels32(image.Pixels());
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    if (!CheckReadable()) return {};
    // Goes through 8-bit colours, so float formats are clamped and lose precision.
    return PngCodec::Encode(ToImage());
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps) {
    (void)recalculateMipMaps;
    if (!CheckReadable()) return;
    RenderTexture* from = RenderTexture::Active();
    // With no active render texture the screen is the source.
    if (!from) from = &Graphics::Screen();
    // Rounded to whole pixels, since the device is asked for an integer rectangle.
    int sx = static_cast<int>(std::lround(source.x)), sy = static_cast<int>(std::lround(source.y));
    int w = static_cast<int>(std::lround(source.width)), h = static_cast<int>(std::lround(source.height));
    // Clip against the source and this texture.
    if (sx < 0) { destX -= sx; w += sx; sx = 0; }
    // Cutting the source edge moves the destination by the same amount, so the remaining pixels
    // keep their place. Source goes first: with sy = -2, destY = -5 and h = 10 this leaves sy 0,
    // destY -3, h 8, and the destination step then leaves sy 3, destY 0, h 5.
    if (sy < 0) { destY -= sy; h += sy; sy = 0; }
    if (destX < 0) { sx -= destX; w += destX; destX = 0; }
    if (destY < 0) { sy -= destY; h += destY; destY = 0; }
    // Trims the far edges by what is left in the source and in this texture. A rectangle wholly
    // outside ends up at 0 or below and is dropped on the next check.
    w = std::min({w, from->Width() - sx, Width() - destX});
    h = std::min({h, from->Height() - sy, Height() - destY});
    if (w <= 0 || h <= 0) return;
    detail::PixelRect rect{sx, sy, w, h};
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    if (format_ == TextureFormat::RGBA32 && destX == 0 && destY == 0 && w == Width() && h == Height()) {
        // The whole texture: the device writes straight into the pixels (frame capture reads
        // every frame this way).
        if (!detail::Device().ReadPixels(from, rect, data_)) return;
    } else if (format_ == TextureFormat::RGBA32 || format_ == TextureFormat::RGB24) {
        // A partial read, or any RGB24 one, goes through a packed buffer of w * h pixels at 4
        // bytes each. Rows are then placed one by one because the texture's rows may be longer
        // than w; RGB24 drops the alpha.
        std::vector<std::uint8_t> px;
        if (!detail::Device().ReadPixels(from, rect, px)) return;
        for (int j = 0; j < h; ++j) {
            std::uint8_t* dst = data_.data() + Offset(destX, destY + j);
            const std::uint8_t* src = px.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(w) * 4;
            if (bpp == 4) {
                std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
            } else {
                for (int i = 0; i < w; ++i) {
                    dst[i * 3] = src[i * 4], dst[i * 3 + 1] = src[i * 4 + 1], dst[i * 3 + 2] = src[i * 4 + 2];
                }
            }
        }
    } else {
        // The other formats are read as four floats per pixel, so float textures keep values
        // outside 0 to 1, and Encode picks the channels that the format stores.
        std::vector<float> px;
        if (!detail::Device().ReadPixels(from, rect, px)) return;
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const float* s = px.data() + (static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)) * 4;
                Encode(Offset(destX + i, destY + j), Color(s[0], s[1], s[2], s[3]));
            }
        }
    }
    // Reached only after a successful read. The pixels are changed in main memory only; the device
    // copy follows with Apply.
    ++pixelVersion_;
}

namespace {
Texture2D* MakeSolid(const Color& c, const char* name) {
    auto* t = new Texture2D(4, 4, TextureFormat::RGBA32, false);
    t->SetName(name);
    // Sixteen colours for 4 x 4 pixels; SetPixels rejects any other count. The callers keep the
    // result in a function static and do not delete it, so the shared textures last as long as the
    // process.
    t->SetPixels(std::vector<Color>(16, c));
    return t;
}
} // namespace

Texture2D* Texture2D::WhiteTexture() {
    static Texture2D* t = MakeSolid(Color::White(), "white");
    return t;
}
Texture2D* Texture2D::BlackTexture() {
    static Texture2D* t = MakeSolid(Color::Black(), "black");
    return t;
}
Texture2D* Texture2D::GrayTexture() {
    static Texture2D* t = MakeSolid(Color(0.5f, 0.5f, 0.5f, 1.0f), "grey");
    return t;
}

// ---- RenderTexture ----

namespace {

// Not owned. The destructor of the active texture resets it, so Active() does not return a
// destroyed one.
RenderTexture* gActive = nullptr;

// One pooled texture. It is held by unique_ptr so that raw pointers given to callers stay valid
// when the vector grows or moves its entries.
struct PoolEntry {
    std::unique_ptr<RenderTexture> texture;
    bool inUse = false;
    std::int64_t lastUsedFrame = 0;
};

std::vector<PoolEntry>& Pool() {
    static std::vector<PoolEntry> pool;
    return pool;
}

} // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format, int antiAliasing)
    : Texture(width, height), depth_(depth), format_(format), antiAliasing_(std::clamp(antiAliasing, 1, 8)) {
    SetWrapMode(TextureWrapMode::Clamp);
}

RenderTexture::~RenderTexture() {
    if (gActive == this) gActive = nullptr;
    Release();
}

void RenderTexture::SetSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == Width() && height == Height()) return;
    // Released while the old size is still set, since the device storage was made for it. Nothing
    // is recreated here; the next Create does that.
    Release();
    Texture::SetSize(width, height);
}

void RenderTexture::SetDepthBits(int depth) {
    if (depth == depth_) return;
    Release();
    depth_ = depth;
}

void RenderTexture::SetAntiAliasing(int samples) {
    samples = std::clamp(samples, 1, 8);
    if (samples == antiAliasing_) return;
    // As with the size, the old storage goes before the setting changes. Samples are clamped
    // before the comparison, so asking for 16 on a texture with 8 does nothing.
    Release();
    antiAliasing_ = samples;
}

bool RenderTexture::Create() {
    if (created_) return true;
    // A failure leaves created_ false, so the next call tries again.
    created_ = detail::Device().CreateRenderTexture(*this);
    return created_;
}

void RenderTexture::Release() {
    if (!created_) return;
    // The device is told first, while the texture still has its GPU object; only then is that
    // object dropped. The early return makes repeated calls harmless, including the one from the
    // destructor.
    detail::Device().ReleaseRenderTexture(*this);
    SetGpu(nullptr);
    created_ = false;
}

void RenderTexture::DiscardContents() { needsResolve_ = false; }

RenderTexture* RenderTexture::Active() { return gActive; }
void RenderTexture::SetActive(RenderTexture* texture) { gActive = texture; }

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format,
                                           int antiAliasing) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    antiAliasing = std::clamp(antiAliasing, 1, 8);
    for (PoolEntry& e : Pool()) {
        RenderTexture& t = *e.texture;
        // Every property must match exactly; a larger free texture is not used in its place. The
        // values were clamped above in the same way as in the constructor, or a request for 0
        // samples would never match its own earlier texture. Nothing is reset on reuse, so
        // settings and contents left by the last user may remain.
        if (!e.inUse && t.Width() == width && t.Height() == height && t.depth_ == depth && t.format_ == format &&
            t.antiAliasing_ == antiAliasing) {
            e.inUse = true;
            e.lastUsedFrame = Time::FrameCount();
            return &t;
        }
    }
    auto texture = std::make_unique<RenderTexture>(width, height, depth, format, antiAliasing);
    texture->SetName("TempBuffer");
    // Taken before the move below, which empties the unique_ptr.
    RenderTexture* raw = texture.get();
    Pool().push_back({std::move(texture), true, Time::FrameCount()});
    return raw;
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    if (!texture) return;
    for (PoolEntry& e : Pool()) {
        if (e.texture.get() == texture) {
            // Releasing twice ends in the error below, as does a texture that the pool does not
            // own.
            if (!e.inUse) break;
            e.inUse = false;
            // Idle time counts from the release, not from when the texture was handed out.
            e.lastUsedFrame = Time::FrameCount();
            return;
        }
    }
    Log::Error("ReleaseTemporary: the texture is not a temporary in use");
}

int RenderTexture::TemporariesInUse() {
    return static_cast<int>(std::count_if(Pool().begin(), Pool().end(), [](const PoolEntry& e) { return e.inUse; }));
}

int RenderTexture::TemporariesFree() { return static_cast<int>(Pool().size()) - TemporariesInUse(); }

void RenderTexture::ReleaseIdleTemporaries(int idleFrames) {
    std::int64_t now = Time::FrameCount();
    auto& pool = Pool();
    // Entries in use are kept however old they are. With idleFrames 5, a texture released in frame
    // 10 survives frame 15 and is destroyed in frame 16.
    pool.erase(std::remove_if(pool.begin(), pool.end(),
                              [&](const PoolEntry& e) { return !e.inUse && now - e.lastUsedFrame > idleFrames; }),
               pool.end());
}

void RenderTexture::ClearTemporaryPool() {
    auto& pool = Pool();
    // Only free entries go; textures still handed out stay in the pool and can be released as
    // usual later.
    pool.erase(std::remove_if(pool.begin(), pool.end(), [](const PoolEntry& e) { return !e.inUse; }), pool.end());
}

} // namespace engine
