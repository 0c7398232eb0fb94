/*
 * Edits UTF-8 text at code point boundaries, filters and counts characters, and makes C strings
 * for native calls. The file-local helpers carry the UTF-8 work: one turns a character index into
 * a byte offset for insertions, and a decoder and encoder pair lets the first character change
 * case even when its byte length changes. Apart from one locale created on first use, no state is
 * kept between calls.
 */
#include "host/helpers/StringHelp.h"

#include "engine/Guid.h"
#include "engine/Regex.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <stdexcept>
#include <wctype.h>

namespace qv {

namespace {

// Byte offset after the first n code points; npos when the text has fewer.
size_t ByteOffsetOfChar(std::string_view s, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n; ++i) {
        // Tested before each step, so a text of exactly n code points gives its size and not npos:
        // "aé" with n = 2 gives 3, the end of the text.
        if (pos >= s.size()) return std::string_view::npos;
        ++pos;
        while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
    }
    return pos;
}

std::string InsertAtChar(std::string_view text, size_t index, std::string_view insert) {
    size_t at = ByteOffsetOfChar(text, index);
    if (at == std::string_view::npos) throw std::out_of_range("insertion index past the end of \"" + std::string(text) + "\"");
    std::string out(text.substr(0, at));
    out += insert;
    out += text.substr(at);
    return out;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text is found at every position without moving pos forward, so the loop
    // below would never end.
    if (from.empty()) return;
    std::string out;
    size_t pos = 0;
    // The search resumes behind the match in the old text, so inserted text is never searched
    // again, even when to contains from.
    for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out += to;
    }
    out.append(text, pos);
    text = std::move(out);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at the start; length 0 when it is not one.
char32_t DecodeFirst(std::string_view s, size_t& length) {
    length = 0;
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    // The high bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte in first place gives 0.
    size_t n = b(0) < 0x80 ? 1 : (b(0) >> 5) == 0x6 ? 2 : (b(0) >> 4) == 0xE ? 3 : (b(0) >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > s.size()) return 0;
    char32_t c = n == 1 ? b(0) : n == 2 ? (b(0) & 0x1F) : n == 3 ? (b(0) & 0x0F) : (b(0) & 0x07);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        c = (c << 6) | (b(i) & 0x3F);
    }
    length = n;
    return c;
}

} // namespace

std::optional<std::string> StringHelp::CleanFileName(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string out;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') out += c;
    }
    return out;
}

bool StringHelp::IsGuid(std::string_view text) {
    engine::Guid guid;
    return engine::Guid::TryParse(text, guid);
}

std::string StringHelp::InsertIntoStringWithPattern(std::string_view source, std::string_view replacement,
                                                    const engine::Regex& declarationPattern,
                                                    const engine::Regex& usePattern) {
    auto declarations = declarationPattern.FindAll(source);
    auto uses = usePattern.FindAll(source);
    std::string copy(source);
    // Repeated matches do no harm: with "P" inserted, the first "@a" turns every "@a" into "@Pa",
    // and the second finds none left.
    for (auto& m : uses) ReplaceAll(copy, m.Text(), InsertAtChar(m.Text(), 1, replacement));
    // Runs on the copy the use pass has already changed, so the order of the two loops matters.
    // "var a" becomes "var Pa".
    for (auto& m : declarations) ReplaceAll(copy, m.Text(), InsertAtChar(m.Text(), 4, replacement));
    return copy;
}

char* StringHelp::AllocUTF8String(std::string_view text) {
    auto* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p) throw std::bad_alloc();
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

// Counts the starts of runs: "a\n\nb" with '\n' gives 2.
int StringHelp::CountLines(std::string_view text, char separator) {
    int count = 0;
    bool inRun = false;
    for (char c : text) {
        if (c == separator) {
            inRun = false;
        } else if (!inRun) {
            inRun = true;
            ++count;
        }
    }
    return count;
}

std::string StringHelp::StripDigits(std::string_view text) {
    size_t digit = text.find_first_of("0123456789");
    // Without a digit the position is npos, which substr cuts down to the whole text.
    return std::string(text.substr(0, digit));
}

std::string StringHelp::UppercaseFirst(std::string_view text) {
    if (text.empty()) return {};
    size_t length = 0;
    char32_t c = DecodeFirst(text, length);
    // Text that does not start with a decodable sequence is returned unchanged.
    if (length == 0) return std::string(text);
    // Created once and kept for the life of the process, so the result does not depend on the
    // global locale.
    static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    char32_t upper = c;
    if (utf8) {
        upper = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), utf8));
    } else if (c >= 'a' && c <= 'z') {
        upper = c - 'a' + 'A';
    }
    std::string out;
    AppendUtf8(out, upper);
    out += text.substr(length);
    return out;
}

} // namespace qv
