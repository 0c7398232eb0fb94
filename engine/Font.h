#pragma once
// A font file, shaped and drawn: text is split into direction runs (so Arabic and Hebrew run right
// to left inside any text), each run is shaped with its script's joining forms and ligatures, and
// glyphs are rasterised with anti-aliasing. Units are pixels; y is up, 0 at the baseline.
#include "engine/Color.h"
#include "engine/Image.h"
#include "engine/Vector2.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ShapedGlyph {
    std::uint32_t glyph = 0;   // index in the font
    std::uint32_t cluster = 0; // byte offset in the text of the first character it stands for
    float x = 0.0f;            // glyph origin from the line start
    float y = 0.0f;            // glyph origin above the baseline
    float advance = 0.0f;
};

// One line in visual order, left to right.
struct ShapedLine {
    std::vector<ShapedGlyph> glyphs;
    float width = 0.0f;
    std::size_t begin = 0; // byte range of the text on this line
    std::size_t end = 0;
};

struct TextLayout {
    std::vector<ShapedLine> lines;
    int pixelSize = 0;
    float ascender = 0.0f;   // above the baseline
    float descender = 0.0f;  // below the baseline, negative
    float lineAdvance = 0.0f; // baseline to baseline

    int LineCount() const { return static_cast<int>(lines.size()); }
    float Width() const;
    // From the top of the first line to the bottom of the last.
    float Height() const;
};

// Coverage of one rasterised glyph, rows top first; left/top place it from the glyph origin.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> coverage;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // nullptr (and a log line) when the file cannot be read as a font.
    static std::shared_ptr<Font> Load(const std::filesystem::path& file);
    static std::shared_ptr<Font> FromMemory(std::vector<std::uint8_t> bytes);
    // DejaVu Sans from the system's font package, loaded once; nullptr when it is missing.
    static std::shared_ptr<Font> Default();
    static std::filesystem::path DefaultFile();

    std::string FamilyName() const;
    // 0 when the font has no glyph for the character.
    std::uint32_t GlyphIndex(char32_t c) const;

    float Ascender(int pixelSize) const;
    float Descender(int pixelSize) const;
    float LineHeight(int pixelSize) const;

    // The text on one line (line breaks are shaped as they come).
    ShapedLine ShapeLine(std::string_view utf8, int pixelSize) const;
    // Lines at "\n" and, when wrapWidth > 0, at blanks before a line would be wider than that (a
    // single word wider than wrapWidth is broken between characters).
    TextLayout Layout(std::string_view utf8, int pixelSize, float wrapWidth = 0.0f, float lineSpacing = 1.0f) const;

    // Rendered glyphs are kept for later draws.
    const GlyphBitmap& RenderGlyph(std::uint32_t glyph, int pixelSize) const;
    // Blends the line's glyphs in the colour with the line's start on the baseline at origin.
    void DrawLine(Image& target, const ShapedLine& line, Vector2 origin, int pixelSize, const Color& color) const;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
