/*
 * Makes random GUIDs and converts them to and from the N, D, B, P and X text forms. TryParse trims
 * the text, picks a form by its length and brackets, and lets the helpers fill a local byte array
 * through a shared running index. Bytes are stored in the order their digits appear in the text,
 * with no swapping of the leading groups, and ToString writes them in that same order, so its
 * output parses back to the same value.
 */
#include "engine/Guid.h"

#include <cctype>
#include <mutex>
#include <random>
#include <stdexcept>

namespace engine {

namespace {

// The digit's value from 0 to 15, or -1 for any other character, which callers use as their test
// for a hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Narrows the view without copying, so the result is valid only as long as the caller's text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Exactly count hex digits into bytes starting at *byte; count is even.
bool ReadHexBytes(std::string_view s, std::size_t count, Guid::Bytes& bytes, std::size_t& byte) {
    if (s.size() != count) return false;
    for (std::size_t i = 0; i < count; i += 2) {
        int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "7f" gives 7 * 16 + 15 = 127. Bytes before a bad digit stay written, which is why
        // TryParse works on a local array.
        bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

bool ParseD(std::string_view s, Guid::Bytes& bytes) {
    // 32 digits and 4 hyphens make 36. The length is tested first, so the indexing after it stays
    // in range.
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    std::size_t byte = 0;
    return ReadHexBytes(s.substr(0, 8), 8, bytes, byte) && ReadHexBytes(s.substr(9, 4), 4, bytes, byte) &&
           ReadHexBytes(s.substr(14, 4), 4, bytes, byte) && ReadHexBytes(s.substr(19, 4), 4, bytes, byte) &&
           ReadHexBytes(s.substr(24, 12), 12, bytes, byte);
}

// Cursor over the X form; white space is allowed between its tokens.
struct XReader {
    std::string_view s;
    std::size_t pos = 0;

    void SkipSpace() {
        while (pos < s.size() && IsSpace(s[pos])) ++pos;
    }
    // Moves past c if it comes next. White space skipped before a mismatch stays skipped, which
    // does no harm as ParseX gives up at the first failure.
    bool Expect(char c) {
        SkipSpace();
        if (pos >= s.size() || s[pos] != c) return false;
        ++pos;
        return true;
    }
    // "0x" and 1..maxDigits hex digits, written big-endian into width bytes.
    bool Hex(std::size_t maxDigits, Guid::Bytes& bytes, std::size_t& byte) {
        SkipSpace();
        if (pos + 2 > s.size() || s[pos] != '0' || (s[pos + 1] != 'x' && s[pos + 1] != 'X')) return false;
        pos += 2;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (pos < s.size() && HexValue(s[pos]) >= 0) {
            // Also bounds the value: the widest field has 8 digits, which just fit 32 bits.
            if (++digits > maxDigits) return false;
            value = value * 16 + static_cast<std::uint32_t>(HexValue(s[pos]));
            ++pos;
        }
        if (digits == 0) return false;
        // The width follows maxDigits, not the digits read, so short fields are padded with zeros
        // on the left: "0x1f" read with Hex(4) gives the bytes 00 1f.
        for (std::size_t i = maxDigits / 2; i-- > 0;) bytes[byte++] = static_cast<std::uint8_t>(value >> (8 * i));
        return true;
    }
    bool AtEnd() {
        SkipSpace();
        return pos == s.size();
    }
};

// Reads {0x8,0x4,0x4,{eight of 0x2}}, the numbers being the most digits allowed. The fields fill 4
// + 2 + 2 + 8 = 16 bytes, so the index stays within the array.
bool ParseX(std::string_view s, Guid::Bytes& bytes) {
    XReader r{s};
    std::size_t byte = 0;
    if (!r.Expect('{') || !r.Hex(8, bytes, byte) || !r.Expect(',') || !r.Hex(4, bytes, byte) || !r.Expect(',') ||
        !r.Hex(4, bytes, byte) || !r.Expect(',') || !r.Expect('{'))
        return false;
    for (int i = 0; i < 8; ++i) {
        if (i > 0 && !r.Expect(',')) return false;
        if (!r.Hex(2, bytes, byte)) return false;
    }
    // AtEnd refuses text left after the closing braces.
    return r.Expect('}') && r.Expect('}') && r.AtEnd();
}

}  // namespace

Guid Guid::NewGuid() {
    static std::mutex mutex;
    static std::random_device device;
    Bytes b;
    {
        // The random device is shared by all callers, and the standard doesn't promise that one
        // object can be used from several threads at once.
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < 16; i += 4) {
            std::uint32_t r = device();
            for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
        }
    }
    // Only the high bits are replaced: here 0xAB becomes 0x4B, and below 0xFF becomes 0xBF. The
    // other 122 bits stay random.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // variant 10xx
    return Guid(b);
}

bool Guid::TryParse(std::string_view text, Guid& out) {
    std::string_view s = Trim(text);
    Bytes bytes{};
    bool ok = false;
    if (s.size() == 32) {
        std::size_t byte = 0;
        ok = ReadHexBytes(s, 32, bytes, byte);
    } else if (s.size() == 36) {
        ok = ParseD(s, bytes);
    } else if (!s.empty() && s.front() == '{') {
        // A short X form can also be 38 characters long.
        ok = (s.size() == 38 && s.back() == '}' && ParseD(s.substr(1, 36), bytes)) || ParseX(s, bytes);
    } else if (s.size() == 38 && s.front() == '(' && s.back() == ')') {
        ok = ParseD(s.substr(1, 36), bytes);
    }
    // On failure out keeps its earlier value.
    if (ok) out = Guid(bytes);
    return ok;
}

// Digits are lower case and each byte gives two, so X fields keep their leading zeros. The format
// letter may be in either case; an unknown one throws std::invalid_argument.
std::string Guid::ToString(char format) const {
    static constexpr char kHex[] = "0123456789abcdef";
    auto hex = [this](std::string& s, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            s += kHex[bytes_[i] >> 4];
            s += kHex[bytes_[i] & 0x0F];
        }
    };
    std::string s;
    switch (format) {
        case 'N':
        case 'n':
            hex(s, 0, 16);
            return s;
        case 'D':
        case 'd':
        case 'B':
        case 'b':
        case 'P':
        case 'p': {
            // The cast is needed because toupper is undefined for negative char values other than
            // EOF.
            char f = static_cast<char>(std::toupper(static_cast<unsigned char>(format)));
            if (f == 'B') s += '{';
            if (f == 'P') s += '(';
            hex(s, 0, 4);
            s += '-';
            hex(s, 4, 6);
            s += '-';
            hex(s, 6, 8);
            s += '-';
            hex(s, 8, 10);
            s += '-';
            hex(s, 10, 16);
            if (f == 'B') s += '}';
            if (f == 'P') s += ')';
            return s;
        }
        case 'X':
        case 'x': {
            s += "{0x";
            hex(s, 0, 4);
            s += ",0x";
            hex(s, 4, 6);
            s += ",0x";
            hex(s, 6, 8);
            s += ",{";
            for (std::size_t i = 8; i < 16; ++i) {
                if (i > 8) s += ',';
                s += "0x";
                hex(s, i, i + 1);
            }
            s += "}}";
            return s;
        }
        default:
            throw std::invalid_argument(std::string("Guid::ToString: unknown format '") + format + "'");
    }
}

}  // namespace engine
