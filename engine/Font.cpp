/*
 * Turns UTF-8 text into positioned glyphs and paints them into an image. Layout and ShapeLine
 * decode the text, get embedding levels from FriBidi and shape runs of equal level with HarfBuzz;
 * DrawLine then fetches FreeType bitmaps through RenderGlyph's cache. Work inside a paragraph
 * counts code points, while results carry byte offsets into the caller's string. HarfBuzz works in
 * font units, which are scaled to pixels afterwards. The y axis points up, with the descender
 * normally negative.
 */
#include "engine/Font.h"

#include "engine/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace engine {

namespace {

// UTF-8 to code points; each code point keeps the byte offset it starts at. Broken sequences
// become U+FFFD one byte at a time.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out, std::vector<std::uint32_t>& offsets) {
    out.clear();
    offsets.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // These defaults stand whenever a sequence is rejected, so the loop moves on by at least
        // one byte.
        char32_t c = 0xFFFD;
        std::size_t n = 1;
        // The bounds test comes first, so a sequence cut off at the end of the text is not read
        // past it.
        auto cont = [&](std::size_t k) {
            return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        };
        auto bits = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F); };
        if (b0 < 0x80) {
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0 && cont(1)) {
            // C3 A9 gives (3 << 6) | 0x29 = U+00E9. The check below rejects overlong forms such as
            // C0 80, whose value would fit in one byte.
            const char32_t v = (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
            if (v >= 0x80) {
                c = v;
                n = 2;
            }
        } else if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
            const char32_t v = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
            // Also rejects surrogates: ED A0 80 decodes to D800 and so becomes three replacement
            // characters.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                c = v;
                n = 3;
            }
        } else if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
            const char32_t v = (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                c = v;
                n = 4;
            }
        }
        out.push_back(c);
        offsets.push_back(static_cast<std::uint32_t>(i));
        i += n;
    }
}

struct Run {
    std::size_t begin; // code point range
    std::size_t end;
    // Odd levels run right to left, even ones left to right.
    FriBidiLevel level;
};

} // namespace

struct Font::Impl {
    // FreeType and HarfBuzz both read the font from this buffer without copying it, so it must
    // stay unchanged until the destructor has released them.
    std::vector<std::uint8_t> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    float unitsPerEm = 1.0f;
    float ascender = 0.0f; // font units
    float descender = 0.0f;
    float lineGap = 0.0f;
    mutable std::mutex mutex; // the FreeType face and the glyph cache
    // A map keeps its elements in place when others are added, which lets RenderGlyph hand out
    // references. Entries stay until the font is destroyed.
    mutable std::map<std::uint64_t, GlyphBitmap> glyphs;

    // Releases users before what they use. The null checks matter because FromMemory can give up
    // with only part of this created.
    ~Impl() {
        if (hbFont) hb_font_destroy(hbFont);
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // With 2048 units per em and 16 pixels, an advance of 1024 units becomes 8 pixels.
    float Scale(int pixelSize) const { return static_cast<float>(pixelSize) / unitsPerEm; }

    // Shapes text[begin, end) of a paragraph with the whole paragraph as context; glyphs come out
    // left to right with their positions relative to the run's start.
    void ShapeRun(const std::vector<char32_t>& text, const std::vector<std::uint32_t>& offsets, const Run& run,
                  float scale, std::vector<ShapedGlyph>& out, float& width) const {
        hb_buffer_t* buffer = hb_buffer_create();
        // Passing the whole text with a range lets letters join correctly across run borders, and
        // makes the cluster values indices into the whole text, as the lookup in offsets expects.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                            static_cast<unsigned>(run.begin), static_cast<int>(run.end - run.begin));
        // Set before the guess, which fills in only properties still unset; the direction from the
        // bidi level therefore stands.
        hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hbFont, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        float pen = 0.0f;
        for (unsigned i = 0; i < count; ++i) {
            ShapedGlyph g;
            // After shaping, this field holds a glyph index, no longer a character.
            g.glyph = info[i].codepoint;
            g.cluster = info[i].cluster < offsets.size() ? offsets[info[i].cluster] : 0;
            // width is the sum of the runs already placed, so x counts from the start of the line.
            // The offsets shift this glyph alone; the pen moves by the advance.
            g.x = width + pen + static_cast<float>(pos[i].x_offset) * scale;
            g.y = static_cast<float>(pos[i].y_offset) * scale;
            g.advance = static_cast<float>(pos[i].x_advance) * scale;
            pen += g.advance;
            out.push_back(g);
        }
        width += pen;
        hb_buffer_destroy(buffer);
    }

    // One line of a paragraph: runs of equal level, shaped, then put in visual order.
    ShapedLine ShapeSpan(const std::vector<char32_t>& text, const std::vector<std::uint32_t>& offsets,
                         const std::vector<FriBidiLevel>& levels, std::size_t begin, std::size_t end,
                         int pixelSize) const {
        ShapedLine line;
        line.begin = begin < offsets.size() ? offsets[begin] : 0;
        if (begin >= end) return line;
        std::vector<Run> runs;
        for (std::size_t i = begin; i < end; ++i) {
            if (runs.empty() || runs.back().level != levels[i]) {
                runs.push_back({i, i + 1, levels[i]});
            } else {
                runs.back().end = i + 1;
            }
        }
        int highest = 0;
        // Higher than any real level, so a line without right-to-left text skips the reordering.
        int lowestOdd = 1000;
        for (const Run& r : runs) {
            highest = std::max(highest, static_cast<int>(r.level));
            if (r.level & 1) lowestOdd = std::min(lowestOdd, static_cast<int>(r.level));
        }
        // From the highest level down to the lowest odd one, reverse every stretch of runs at that
        // level or above.
        for (int level = highest; level >= lowestOdd && level > 0; --level) {
            for (std::size_t i = 0; i < runs.size();) {
                if (runs[i].level < level) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < runs.size() && runs[j].level >= level) ++j;
                std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
                i = j;
            }
        }
        const float scale = Scale(pixelSize);
        for (const Run& r : runs) ShapeRun(text, offsets, r, scale, line.glyphs, line.width);
        return line;
    }

    // Takes the whole paragraph, because a character's level can depend on text far from it.
    // Wrapped lines reuse the result instead of computing their own.
    std::vector<FriBidiLevel> Levels(const std::vector<char32_t>& text) const {
        const auto n = static_cast<FriBidiStrIndex>(text.size());
        std::vector<FriBidiLevel> levels(text.size(), 0);
        if (text.empty()) return levels;
        std::vector<FriBidiCharType> types(text.size());
        std::vector<FriBidiBracketType> brackets(text.size());
        const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
        fribidi_get_bidi_types(chars, n, types.data());
        fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
        // Lets the first strongly directional character decide the paragraph's direction, with
        // left to right if there is none.
        FriBidiParType base = FRIBIDI_PAR_ON;
        // Zero means failure; the text is then treated as left to right throughout.
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data())) {
            std::fill(levels.begin(), levels.end(), 0);
        }
        return levels;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("Font: cannot open " + file.string());
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto font = FromMemory(std::move(bytes));
    if (!font) Log::Error("Font: " + file.string() + " is not a font");
    return font;
}

// Returns null for empty data, data FreeType cannot open and fonts without scalable outlines. On
// those early returns impl's destructor frees what was created so far.
std::shared_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> bytes) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    if (impl->bytes.empty() || FT_Init_FreeType(&impl->library) != 0) return nullptr;
    if (FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0, &impl->face) != 0 ||
        !FT_IS_SCALABLE(impl->face)) {
        return nullptr;
    }
    impl->blob = hb_blob_create(reinterpret_cast<const char*>(impl->bytes.data()), static_cast<unsigned>(impl->bytes.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    impl->hbFace = hb_face_create(impl->blob, 0);
    impl->hbFont = hb_font_create(impl->hbFace);
    const unsigned upem = hb_face_get_upem(impl->hbFace);
    impl->unitsPerEm = static_cast<float>(upem > 0 ? upem : 1000);
    // One unit per font unit keeps HarfBuzz's integer positions exact and lets a single hbFont
    // serve every pixel size. This has to precede hb_font_make_immutable, after which setters have
    // no effect.
    hb_font_set_scale(impl->hbFont, static_cast<int>(impl->unitsPerEm), static_cast<int>(impl->unitsPerEm));
    hb_font_make_immutable(impl->hbFont);
    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(impl->hbFont, &extents)) {
        impl->ascender = static_cast<float>(extents.ascender);
        impl->descender = static_cast<float>(extents.descender);
        impl->lineGap = static_cast<float>(extents.line_gap);
    } else {
        impl->ascender = static_cast<float>(impl->face->ascender);
        impl->descender = static_cast<float>(impl->face->descender);
        // FreeType's height runs from baseline to baseline, so the gap is what remains of it:
        // height 2400, ascender 1900 and descender -500 leave 0.
        impl->lineGap = static_cast<float>(impl->face->height - impl->face->ascender + impl->face->descender);
    }
    return std::shared_ptr<Font>(new Font(std::move(impl)));
}

std::filesystem::path Font::DefaultFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

std::shared_ptr<Font> Font::Default() {
    // Loaded once, on the first call. A failure is remembered too: later calls return null without
    // trying again.
    static std::shared_ptr<Font> font = Load(DefaultFile());
    return font;
}

std::string Font::FamilyName() const { return impl_->face->family_name ? impl_->face->family_name : ""; }

std::uint32_t Font::GlyphIndex(char32_t c) const {
    hb_codepoint_t glyph = 0;
    // 0 is the font's missing-glyph index, so it tells the caller that the font lacks this
    // character.
    return hb_font_get_nominal_glyph(impl_->hbFont, c, &glyph) ? glyph : 0;
}

float Font::Ascender(int pixelSize) const { return impl_->ascender * impl_->Scale(pixelSize); }
float Font::Descender(int pixelSize) const { return impl_->descender * impl_->Scale(pixelSize); }
float Font::LineHeight(int pixelSize) const {
    return (impl_->ascender - impl_->descender + impl_->lineGap) * impl_->Scale(pixelSize);
}

// Does not split at line breaks; the whole string becomes one line. ShapeSpan leaves the end
// unset, so it is filled in here.
ShapedLine Font::ShapeLine(std::string_view utf8, int pixelSize) const {
    std::vector<char32_t> text;
    std::vector<std::uint32_t> offsets;
    DecodeUtf8(utf8, text, offsets);
    ShapedLine line = impl_->ShapeSpan(text, offsets, impl_->Levels(text), 0, text.size(), pixelSize);
    line.end = utf8.size();
    return line;
}

float TextLayout::Width() const {
    float w = 0.0f;
    for (const ShapedLine& l : lines) w = std::max(w, l.width);
    return w;
}

float TextLayout::Height() const {
    if (lines.empty()) return 0.0f;
    // The last line adds its own extent instead of a full advance: three lines with advance 20,
    // ascender 15 and descender -4 make 40 + 19 = 59.
    return lineAdvance * static_cast<float>(lines.size() - 1) + ascender - descender;
}

// Splits at newlines first, then wraps each paragraph by itself. Empty text gives no lines, but a
// trailing newline adds an empty last line.
TextLayout Font::Layout(std::string_view utf8, int pixelSize, float wrapWidth, float lineSpacing) const {
    TextLayout layout;
    layout.pixelSize = pixelSize;
    layout.ascender = Ascender(pixelSize);
    layout.descender = Descender(pixelSize);
    layout.lineAdvance = LineHeight(pixelSize) * lineSpacing;
    if (utf8.empty()) return layout;

    std::size_t start = 0;
    while (true) {
        const std::size_t newline = utf8.find('\n', start);
        const std::size_t stop = newline == std::string_view::npos ? utf8.size() : newline;
        std::string_view paragraph = utf8.substr(start, stop - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);

        std::vector<char32_t> text;
        std::vector<std::uint32_t> offsets;
        DecodeUtf8(paragraph, text, offsets);
        // Shifts the offsets from the paragraph to the whole string, so clusters and line ranges
        // index the caller's text.
        for (auto& o : offsets) o += static_cast<std::uint32_t>(start);
        const std::vector<FriBidiLevel> levels = impl_->Levels(text);
        auto byteAt = [&](std::size_t i) { return i < offsets.size() ? offsets[i] : static_cast<std::uint32_t>(start + paragraph.size()); };

        std::vector<std::pair<std::size_t, std::size_t>> spans;
        if (wrapWidth <= 0.0f || text.empty()) {
            // An empty paragraph still gets one span, so blank lines keep their place and height.
            spans.emplace_back(0, text.size());
        } else {
            // Advance of every code point, from one logical shaping of the paragraph; a cluster's
            // advance goes to its first character.
            std::vector<float> advance(text.size(), 0.0f);
            // These widths serve to choose the breaks; each line is shaped again below, which
            // gives its final width.
            ShapedLine whole = impl_->ShapeSpan(text, offsets, levels, 0, text.size(), pixelSize);
            for (const ShapedGlyph& g : whole.glyphs) {
                // Clusters hold byte offsets by now, and offsets ascend, so a binary search finds
                // the code point.
                const auto it = std::lower_bound(offsets.begin(), offsets.end(), g.cluster);
                if (it != offsets.end()) advance[static_cast<std::size_t>(it - offsets.begin())] += g.advance;
            }
            std::size_t lineStart = 0;
            while (lineStart < text.size()) {
                float width = 0.0f;
                std::size_t i = lineStart;
                std::size_t lastBlank = std::string::npos;
                while (i < text.size()) {
                    if (text[i] == U' ') lastBlank = i;
                    // Requiring i > lineStart puts at least one character on a line, so the loop
                    // advances even when wrapWidth is narrower than a glyph. Spaces may hang over
                    // the edge.
                    if (width + advance[i] > wrapWidth && i > lineStart && text[i] != U' ') break;
                    width += advance[i];
                    ++i;
                }
                if (i >= text.size()) {
                    spans.emplace_back(lineStart, text.size());
                    break;
                }
                // Breaks at the last space, or inside the word if there is none. For "aa bbb" at
                // 10 per character and wrapWidth 45, the second b overflows with lastBlank = 2,
                // giving spans [0,2) and [3,6); the space belongs to neither line.
                std::size_t lineEnd = (lastBlank != std::string::npos && lastBlank > lineStart) ? lastBlank : i;
                std::size_t next = lineEnd;
                while (next < text.size() && text[next] == U' ') ++next;
                while (lineEnd > lineStart && text[lineEnd - 1] == U' ') --lineEnd;
                spans.emplace_back(lineStart, lineEnd);
                lineStart = next;
            }
        }
        for (const auto& [b, e] : spans) {
            ShapedLine line = impl_->ShapeSpan(text, offsets, levels, b, e, pixelSize);
            // Replaces ShapeSpan's values, because an empty span at the paragraph's end would
            // otherwise begin at 0.
            line.begin = byteAt(b);
            line.end = byteAt(e);
            layout.lines.push_back(std::move(line));
        }
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return layout;
}

// The reference stays valid as long as the font, and the entry is not changed after the call that
// creates it, so callers may read it without the lock.
const GlyphBitmap& Font::RenderGlyph(std::uint32_t glyph, int pixelSize) const {
    std::lock_guard lock(impl_->mutex);
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pixelSize)) << 32) | glyph;
    auto found = impl_->glyphs.find(key);
    if (found != impl_->glyphs.end()) return found->second;
    // Inserted before rendering, so a glyph that fails leaves an empty bitmap in the cache and is
    // not tried again.
    GlyphBitmap& bitmap = impl_->glyphs[key];
    FT_Face face = impl_->face;
    if (pixelSize <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return bitmap;
    // Unhinted, so that outlines sit where the unhinted layout put them.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return bitmap;
    const FT_Bitmap& source = face->glyph->bitmap;
    // The copy below assumes one coverage byte per pixel; other formats stay empty.
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY) return bitmap;
    bitmap.width = static_cast<int>(source.width);
    bitmap.height = static_cast<int>(source.rows);
    bitmap.left = face->glyph->bitmap_left;
    bitmap.top = face->glyph->bitmap_top;
    bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
    for (int row = 0; row < bitmap.height; ++row) {
        // FreeType's rows may be padded, so they are stepped by pitch, while coverage is packed to
        // the width.
        const unsigned char* src = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
        std::copy(src, src + bitmap.width, bitmap.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width);
    }
    return bitmap;
}

// origin is the start of the baseline, in pixels with y upwards.
void Font::DrawLine(Image& target, const ShapedLine& line, Vector2 origin, int pixelSize, const Color& color) const {
    for (const ShapedGlyph& g : line.glyphs) {
        const GlyphBitmap& bitmap = RenderGlyph(g.glyph, pixelSize);
        if (bitmap.coverage.empty()) continue;
        // Rounds the glyph's position within the line, not its advance, so rounding errors do not
        // add up along the line.
        const int left = static_cast<int>(std::lround(origin.x + g.x)) + bitmap.left;
        const int top = static_cast<int>(std::lround(origin.y + g.y)) + bitmap.top; // row above the topmost
        for (int row = 0; row < bitmap.height; ++row) {
            // Bitmap rows run downwards. With the baseline at 20 and bitmap.top 12, row 0 lands on
            // y = 31, row 11 on 20 and row 12 just below the baseline.
            const int y = top - 1 - row;
            if (y < 0 || y >= target.Height()) continue;
            const std::uint8_t* coverage = bitmap.coverage.data() + static_cast<std::ptrdiff_t>(row) * bitmap.width;
            for (int col = 0; col < bitmap.width; ++col) {
                if (coverage[col] == 0) continue;
                target.BlendPixel(left + col, y, color, coverage[col] / 255.0f);
            }
        }
    }
}

} // namespace engine
