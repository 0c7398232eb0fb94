/*
 * Decodes UTF-8 to UTF-16, runs two 32-bit multiply-and-xor hashes over it, one on the even and
 * one on the odd code units, and merges them. Both overloads end in the UTF-16 one, so well-formed
 * text hashes the same in either encoding.
 */
#include "host/helpers/HashCodeHelp.h"

#include <string>

namespace qv {

namespace {

std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    for (size_t i = 0; i < s.size();) {
        unsigned char lead = b(i);
        size_t n;
        char32_t c;
        char32_t min;
        if (lead < 0x80) { n = 1; c = lead; min = 0; }
        else if ((lead >> 5) == 0x6) { n = 2; c = lead & 0x1F; min = 0x80; }
        else if ((lead >> 4) == 0xE) { n = 3; c = lead & 0x0F; min = 0x800; }
        else if ((lead >> 3) == 0x1E) { n = 4; c = lead & 0x07; min = 0x10000; }
        else { out += u'\uFFFD'; ++i; continue; }
        size_t k = 1;
        for (; k < n && i + k < s.size() && (b(i + k) & 0xC0) == 0x80; ++k) c = (c << 6) | (b(i + k) & 0x3F);
        // Rejects truncated, overlong, surrogate and too large values. Just the k bytes consumed
        // are skipped, so after the bad lead in C3 41 the 41 still decodes as 'A'.
        if (k < n || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            i += k;
            continue;
        }
        i += n;
        // Needs a surrogate pair: U+1F600 becomes D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

} // namespace

int32_t HashCodeHelp::GetDeterministicHashCode(std::string_view utf8) {
    return GetDeterministicHashCode(std::u16string_view(ToUtf16(utf8)));
}

int32_t HashCodeHelp::GetDeterministicHashCode(std::u16string_view text) {
    // Wrap-around arithmetic on 32 bits, done unsigned to stay defined.
    uint32_t h1 = 352654597u, h2 = 352654597u;
    for (size_t i = 0; i < text.size(); i += 2) {
        h1 = (h1 * 33u) ^ text[i];
        // An odd length ends on h1; text[i + 1] would be past the end.
        if (i == text.size() - 1) break;
        h2 = (h2 * 33u) ^ text[i + 1];
    }
    return static_cast<int32_t>(h1 + h2 * 1566083941u);
}

} // namespace qv
