#pragma once
// Textures: CPU-side 2D textures uploaded by Apply, and render textures (device-side targets).
// Rows run bottom first, as in Image. Colours are stored as given (no sRGB conversion anywhere).
#include "engine/Color.h"
#include "engine/HandleTable.h"
#include "engine/Image.h"
#include "engine/Rect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

namespace detail {
struct GpuObject;
}

enum class TextureWrapMode { Repeat, Clamp, Mirror };

// Bytes per pixel: RGB24 3, RGBA32 and ARGB32 4 (ARGB32 in the byte order a, r, g, b), RGBAFloat 16
// (four floats), RFloat 4 (one float), Alpha8 1 (white with that alpha).
// Compressed formats are kept as the bytes given, in blocks: ETC_RGB4 and DXT1 8 bytes per 4 x 4 texels,
// ETC2_RGBA8 and DXT5 16 bytes per 4 x 4, ASTC_6x6 (LDR) 16 bytes per 6 x 6, PVRTC_RGBA4 4 bits per
// texel over at least 8 x 8. Their pixels cannot be read or written; the device draws them where it
// takes the format and draws FormatFallbackColor where it does not.
enum class TextureFormat {
    RGB24, RGBA32, RGBAFloat, RFloat, ARGB32, Alpha8,
    ETC_RGB4, ETC2_RGBA8, PVRTC_RGBA4, ASTC_6x6, DXT1, DXT5,
};

class Texture {
public:
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    FilterMode GetFilterMode() const { return filter_; }
    void SetFilterMode(FilterMode f) { filter_ = f; ++samplerVersion_; }
    TextureWrapMode WrapMode() const { return wrap_; }
    void SetWrapMode(TextureWrapMode w) { wrap_ = w; ++samplerVersion_; }
    int AnisoLevel() const { return anisoLevel_; }
    void SetAnisoLevel(int level) { anisoLevel_ = level; ++samplerVersion_; }
    std::uint64_t SamplerVersion() const { return samplerVersion_; }

    // The device's name for the texture (a GL texture name), made on first request and the same
    // for the texture's life; 0 when the device has none.
    std::uintptr_t GetNativeTexturePtr() const;

    detail::GpuObject* Gpu() const { return gpu_.get(); }
    void SetGpu(std::unique_ptr<detail::GpuObject> gpu) const;
    // The id behind engine::Ref: a texture kept by another owner reads as gone once deleted.
    HandleId Handle() const { return handle_; }

protected:
    Texture(int width, int height);
    void SetSize(int width, int height) { width_ = width; height_ = height; }

private:
    int width_;
    int height_;
    std::string name_;
    FilterMode filter_ = FilterMode::Bilinear;
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    int anisoLevel_ = 1;
    std::uint64_t samplerVersion_ = 0;
    mutable std::unique_ptr<detail::GpuObject> gpu_;
    HandleId handle_;
};

class Texture2D : public Texture {
public:
    // Sides below 1 are taken as 1. New pixels are transparent black.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);
    ~Texture2D() override;

    // 0 for the compressed formats.
    static int BytesPerPixel(TextureFormat format);
    static bool IsCompressed(TextureFormat format);
    // Levels of a chain down to 1 x 1, or 1.
    static int MipCount(int width, int height, bool mipChain);
    // Bytes of one level of that size.
    static std::size_t LevelSize(TextureFormat format, int width, int height);
    // Bytes LoadRawTextureData takes: level 0 for uncompressed formats (their chain is made on
    // Apply), every level of the chain for compressed ones.
    static std::size_t RawDataSize(TextureFormat format, int width, int height, bool mipChain);
    // Sampled in place of a texture whose format the device cannot draw: plain magenta.
    static Color FormatFallbackColor() { return {1.0f, 0.0f, 1.0f, 1.0f}; }

    TextureFormat Format() const { return format_; }
    bool MipChain() const { return mipChain_; }
    int MipCount() const { return MipCount(Width(), Height(), mipChain_); }
    // False once Apply(..., true) dropped the CPU copy; pixel reads and writes then fail (logged).
    bool IsReadable() const { return readable_; }

    // Drops the pixels and takes the new size and format.
    bool Reinitialize(int width, int height, TextureFormat format, bool mipChain);
    bool Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipChain_); }

    // Out-of-range pixels: reads clamp to the edge, writes are ignored.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    // Bilinear at normalised coordinates, edges clamped.
    Color GetPixelBilinear(float u, float v) const;
    // Row by row, bottom first.
    std::vector<Color> GetPixels() const;
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    std::vector<Color32> GetPixels32() const;
    // The whole texture; refused (logged) unless there is one colour per pixel.
    bool SetPixels(const std::vector<Color>& colors);
    // A block; the part outside the texture is refused (logged).
    bool SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors);
    bool SetPixels32(const std::vector<Color32>& colors);

    // The pixels in the texture's format, rows bottom first (compressed: blocks, levels in order).
    const std::vector<std::uint8_t>& GetRawTextureData() const { return data_; }
    // Refused (logged) unless the size matches RawDataSize.
    bool LoadRawTextureData(std::span<const std::uint8_t> bytes);

    // Sends the pixels to the device. makeNoLongerReadable frees the CPU copy.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // Bumped by every pixel change since the last Apply; the device uploads when it differs.
    std::uint64_t PixelVersion() const { return pixelVersion_; }
    std::uint64_t AppliedVersion() const { return appliedVersion_; }

    // PNG or JPEG bytes: the texture takes the image's size; PNG gives RGBA32, JPEG RGB24.
    // False (texture unchanged, logged) for anything else. Applied afterwards.
    bool LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);
    // Empty when not readable.
    std::vector<std::uint8_t> EncodeToPNG() const;
    Image ToImage() const;
    void SetFromImage(const Image& image);

    // Copies pixels of the active render target (RenderTexture::Active(), or the screen when none)
    // into this texture with the source rect's lower-left corner at (destX, destY). Parts outside
    // the source or this texture are left out. Not applied.
    void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);

    // Shared 4 x 4 textures, never to be destroyed by users.
    static Texture2D* WhiteTexture();
    static Texture2D* BlackTexture();
    static Texture2D* GrayTexture();

private:
    std::size_t Offset(int x, int y) const;
    Color Decode(std::size_t offset) const;
    void Encode(std::size_t offset, const Color& c);
    bool CheckReadable() const;

    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
    std::vector<std::uint8_t> data_;
    std::uint64_t pixelVersion_ = 1;
    std::uint64_t appliedVersion_ = 0;
};

// ARGB32: 8 bits per channel; ARGBHalf and ARGBFloat: 16 and 32-bit float channels; RGB565: 16-bit
// colour without alpha (alpha reads 1); R8: one 8-bit channel (green and blue read 0, alpha 1).
enum class RenderTextureFormat { ARGB32, ARGBHalf, ARGBFloat, RGB565, R8, Default = ARGB32, DefaultHDR = ARGBHalf };

class RenderTexture : public Texture {
public:
    // depth: bits of the depth buffer, 0 for none (16, 24 and 32 give a depth buffer). antiAliasing:
    // samples per pixel, 1 (none), 2, 4 or 8. Made on the device on Create or first use.
    RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default,
                  int antiAliasing = 1);
    ~RenderTexture() override;

    int DepthBits() const { return depth_; }
    RenderTextureFormat Format() const { return format_; }
    int AntiAliasing() const { return antiAliasing_; }
    // Changing the size, depth or samples releases the device texture first.
    void SetSize(int width, int height);
    void SetDepthBits(int depth);
    void SetAntiAliasing(int samples);

    bool Create();
    bool IsCreated() const { return created_; }
    void Release();
    // The contents become undefined (the device may drop them); the texture stays usable.
    void DiscardContents();

    // The current render target of blits, clears, DrawMeshNow and ReadPixels; null is the screen.
    static RenderTexture* Active();
    static void SetActive(RenderTexture* texture);

    // A texture from the pool of temporaries: a free one of the same description when there is
    // one, else a new one. Owned by the pool; give it back with ReleaseTemporary.
    static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                       RenderTextureFormat format = RenderTextureFormat::Default,
                                       int antiAliasing = 1);
    // Refused (logged) for a texture the pool does not hold in use.
    static void ReleaseTemporary(RenderTexture* texture);
    static int TemporariesInUse();
    static int TemporariesFree();
    // Destroys free temporaries that nobody took during the last idleFrames frames.
    static void ReleaseIdleTemporaries(int idleFrames);
    // Destroys every free temporary.
    static void ClearTemporaryPool();

    // Set by the device when it marks the texture's GPU contents: resolve of multisampling pending.
    bool NeedsResolve() const { return needsResolve_; }
    void SetNeedsResolve(bool v) const { needsResolve_ = v; }

private:
    void MarkCreated(bool created) { created_ = created; }
    friend class Graphics;

    int depth_;
    RenderTextureFormat format_;
    int antiAliasing_;
    bool created_ = false;
    mutable bool needsResolve_ = false;
};

} // namespace engine
