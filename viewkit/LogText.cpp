#include "viewkit/LogText.h"

namespace viewkit {

namespace {

void Hex(std::string& out, const char* prefix, unsigned value, int digits)
{
    static const char* hex = "0123456789abcdef";
    out += prefix;
    // Highest digit first: 0x1b with two digits gives 1 at shift 4, then b at shift 0.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one; its code point in cp.
std::size_t Utf8At(std::string_view s, std::size_t i, unsigned& cp)
{
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned min = 0;
    if (b >= 0xc2 && b <= 0xdf) {
        n = 2, cp = b & 0x1f, min = 0x80;
    } else if (b >= 0xe0 && b <= 0xef) {
        n = 3, cp = b & 0x0f, min = 0x800;
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3f);
    }
    // min rejects overlong forms: e0 80 80 decodes to 0, which is below 0x800. Surrogates and
    // values past 0x10ffff are refused too.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

} // namespace

std::string LogText(std::string_view text, std::size_t limit)
{
    std::string out;
    const std::size_t end = text.size() < limit ? text.size() : limit;
    std::size_t i = 0;
    while (i < end) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b == '\\') {
                out += "\\\\";
            } else if (b == '\n') {
                out += "\\n";
            } else if (b == '\r') {
                out += "\\r";
            } else if (b == '\t') {
                out += "\\t";
            } else if (b < 0x20 || b == 0x7f) {
                Hex(out, "\\x", b, 2);
            } else {
                out += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        unsigned cp = 0;
        const std::size_t n = Utf8At(text, i, cp);
        // A sequence that the limit would split is escaped by bytes: with limit 4, the five bytes
        // of "abcé" become abc\xc3... (5 bytes).
        if (n == 0 || i + n > end) {
            Hex(out, "\\x", b, 2);
            // Moving on by a single byte lets decoding pick up again at the next valid sequence.
            ++i;
        } else if ((cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029) {
            Hex(out, "\\u", cp, 4);
            i += n;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    if (text.size() > end) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

} // namespace viewkit
