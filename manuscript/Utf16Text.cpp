/*
 * Converts between UTF-8 and UTF-16 and trims UTF-16 text. Both conversions go through whole code
 * points and put U+FFFD in place of what is malformed, so they do not fail on bad input and their
 * output is well formed.
 */
#include "manuscript/Utf16Text.h"

#include <cstdint>

namespace qv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks the length by the size of the code point and puts six bits in each following byte: U+00E9
// becomes C3 A9. ToUtf8 replaces lone surrogates before calling this.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::u16string Utf16Text::FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = kReplacement;
        std::size_t extra = 0;
        char32_t min = 0;
        if (b < 0x80) cp = b;
        else if ((b & 0xE0) == 0xC0) cp = b & 0x1F, extra = 1, min = 0x80;
        else if ((b & 0xF0) == 0xE0) cp = b & 0x0F, extra = 2, min = 0x800;
        else if ((b & 0xF8) == 0xF0) cp = b & 0x07, extra = 3, min = 0x10000;
        ++i;
        if (b >= 0x80 && extra == 0) cp = kReplacement;
        bool ok = true;
        for (std::size_t k = 0; k < extra; ++k) {
            // The byte that breaks a sequence is not consumed, so it is decoded on its own next:
            // E2 41 gives U+FFFD and then "A".
            if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // E2 82 AC grows from 2 to 0x82 and then to 0x20AC.
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
            ++i;
        }
        // min refuses forms longer than needed, such as C0 80 for zero. Surrogate values and
        // values above 0x10FFFF are refused as well.
        if (!ok || (extra && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))) cp = kReplacement;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper bits give D83D and whose lower ten bits give
            // DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16Text::ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate counts only with a low one right after it; the pair is then used up
        // together by the extra step of i.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// One code unit is enough, since the characters listed all lie below U+10000. The zero-width space
// U+200B is not among them.
bool Utf16Text::IsWhiteSpace(char16_t c) {
    return (c >= u'\t' && c <= u'\r') || c == u' ' || c == u'\u0085' || c == u'\u00A0' || c == u'\u1680' ||
           (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' || c == u'\u202F' ||
           c == u'\u205F' || c == u'\u3000';
}

std::u16string Utf16Text::Trim(std::u16string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1])) --end;
    return std::u16string(text.substr(begin, end - begin));
}

} // namespace qv
