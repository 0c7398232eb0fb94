/*
 * Runs PCRE2 over UTF-8 text and copies what matched into RegexMatch objects, so they outlive the
 * subject. The constructor compiles once into a shared Code, which the other methods only read.
 * Match, Search and FindAll differ in the offset and options they give Run; one Replace leaves the
 * work to pcre2_substitute, the other joins callback results between matches. No match is an
 * ordinary empty result, while PCRE2 errors are thrown as RegexError.
 */
#include "engine/Regex.h"

// Must come before the include: it selects the 8-bit functions and types.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace engine {

namespace {

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

PCRE2_SPTR Subject(std::string_view s) {
    // A default string_view has a null data pointer, which PCRE2 may reject even at length 0.
    static const char empty[1] = {0};
    return reinterpret_cast<PCRE2_SPTR>(s.data() ? s.data() : empty);
}

const std::string& EmptyString() {
    // Group returns a reference, so its empty answer needs an object that outlives the call.
    static const std::string empty;
    return empty;
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

} // namespace

struct Regex::Code {
    pcre2_code* code = nullptr;
    uint32_t captureCount = 0;
    std::vector<std::pair<std::string, size_t>> names;
    // A copied Code would free the same pointer twice, so it is held through a shared_ptr.
    ~Code() { pcre2_code_free(code); }
};

const std::string& RegexMatch::Group(size_t i) const {
    // A group that took no part also reads as empty text; its matched flag tells the two apart.
    return i < groups.size() ? groups[i].text : EmptyString();
}

const std::string& RegexMatch::Group(std::string_view name) const {
    // Duplicate names are allowed by (?J); the first group of the name that took part wins.
    for (auto& [n, index] : names_) {
        if (n == name && index < groups.size() && groups[index].matched) return groups[index].text;
    }
    return EmptyString();
}

Regex::Regex(std::string_view pattern, uint32_t flags) : pattern_(pattern) {
    uint32_t options = PCRE2_UTF;
    // With UCP, classes such as \d and \w follow Unicode properties; AsciiClasses leaves them
    // ASCII.
    if (!(flags & AsciiClasses)) options |= PCRE2_UCP;
    if (flags & IgnoreCase) options |= PCRE2_CASELESS;
    if (flags & Multiline) options |= PCRE2_MULTILINE;
    if (flags & DotAll) options |= PCRE2_DOTALL;
    if (flags & Extended) options |= PCRE2_EXTENDED;

    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(Subject(pattern), pattern.size(), options, &error, &errorOffset, nullptr);
    if (!code) {
        throw RegexError("bad pattern \"" + pattern_ + "\" at offset " + std::to_string(errorOffset) + ": " +
                         ErrorText(error));
    }
    auto c = std::make_shared<Code>();
    // From here c owns the code, so an exception while copying names still frees it.
    c->code = code;
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // the interpreter serves when JIT is unavailable
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &c->captureCount);

    uint32_t nameCount = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount; ++i) {
        PCRE2_SPTR entry = table + i * entrySize;
        // Each table entry holds the group number in two bytes, high byte first, then the
        // zero-terminated name: bytes 1 and 2 mean group 258.
        size_t index = (size_t(entry[0]) << 8) | entry[1];
        c->names.emplace_back(reinterpret_cast<const char*>(entry + 2), index);
    }
    code_ = std::move(c);
}

size_t Regex::GroupCount() const { return code_->captureCount; }

std::optional<RegexMatch> Regex::Run(std::string_view subject, size_t start, uint32_t options) const {
    // start equal to the size is allowed, since an empty match can sit at the end.
    if (start > subject.size()) return std::nullopt;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(pcre2_match_data_create_from_pattern(code_->code, nullptr));
    if (!md) throw RegexError("out of memory");
    int rc = pcre2_match(code_->code, Subject(subject), subject.size(), start, options, md.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Invalid UTF-8, a start inside a character and an exceeded match limit all arrive here.
    if (rc < 0) throw RegexError("match failed for \"" + pattern_ + "\": " + ErrorText(rc));

    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    // Without this check the unsigned length below would wrap to a huge value.
    if (ov[0] > ov[1]) throw RegexError("match of \"" + pattern_ + "\" ends before it starts (\\K in a lookaround)");
    RegexMatch m;
    // One extra slot for group 0, the whole match. Groups that took no part are marked unset and
    // keep their defaults.
    m.groups.resize(size_t(code_->captureCount) + 1);
    for (size_t i = 0; i < m.groups.size(); ++i) {
        if (ov[2 * i] == PCRE2_UNSET) continue;
        auto& g = m.groups[i];
        g.matched = true;
        g.offset = ov[2 * i];
        g.length = ov[2 * i + 1] - ov[2 * i];
        g.text.assign(subject.substr(g.offset, g.length));
    }
    m.names_ = code_->names;
    return m;
}

std::optional<RegexMatch> Regex::Match(std::string_view subject) const {
    // Anchored at both ends, so the whole subject must match.
    return Run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::optional<RegexMatch> Regex::Search(std::string_view subject, size_t start) const {
    return Run(subject, start, 0);
}

std::vector<RegexMatch> Regex::FindAll(std::string_view subject) const {
    std::vector<RegexMatch> out;
    size_t pos = 0;
    uint32_t options = 0;
    // The end position is included to find a final empty match: a* on "baa" gives "", "aa" and "".
    while (pos <= subject.size()) {
        auto m = Run(subject, pos, options);
        if (!m) {
            if (options == 0) break;
            // No non-empty match where the last empty one was: step over one whole character.
            options = 0;
            ++pos;
            while (pos < subject.size() && (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80) ++pos;
            continue;
        }
        size_t end = m->Offset() + m->Length();
        // After an empty match, the next try at the same place must be non-empty and start exactly
        // there; otherwise the loop would find the same empty match forever.
        options = m->Length() == 0 ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        pos = end;
        out.push_back(std::move(*m));
    }
    return out;
}

std::string Regex::Replace(std::string_view subject, std::string_view replacement, bool all) const {
    uint32_t options = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | (all ? PCRE2_SUBSTITUTE_GLOBAL : 0);
    // The first size is a guess. With the overflow option a result that is too long reports its
    // full size, including the closing zero, so a second attempt suffices. In the replacement, $1
    // inserts a group and $$ a dollar.
    std::string out(subject.size() + replacement.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE outLength = out.size();
        int rc = pcre2_substitute(code_->code, Subject(subject), subject.size(), 0, options, nullptr, nullptr,
                                  Subject(replacement), replacement.size(),
                                  reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
        if (rc >= 0) {
            out.resize(outLength);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) throw RegexError("replace failed for \"" + pattern_ + "\": " + ErrorText(rc));
        out.assign(outLength, '\0'); // outLength now holds the size needed
    }
    throw RegexError("replace failed for \"" + pattern_ + "\": result does not fit");
}

std::string Regex::Replace(std::string_view subject, const std::function<std::string(const RegexMatch&)>& fn,
                           bool all) const {
    // Matches are collected before fn runs, and its output is never searched again.
    std::vector<RegexMatch> matches;
    if (all) {
        matches = FindAll(subject);
    } else if (auto m = Search(subject)) {
        matches.push_back(std::move(*m));
    }
    std::string out;
    size_t pos = 0;
    for (auto& m : matches) {
        // Copies the untouched text between matches; the tail follows after the loop, so no match
        // returns the subject unchanged.
        out.append(subject.substr(pos, m.Offset() - pos));
        out += fn(m);
        pos = m.Offset() + m.Length();
    }
    out.append(subject.substr(pos));
    return out;
}

std::string Regex::Escape(std::string_view text) {
    // A backslash before any ASCII non-alphanumeric character makes it literal.
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        auto u = static_cast<unsigned char>(ch);
        bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        // Letters and digits stay bare because a backslash could give them a meaning, as in \d.
        // Bytes from 0x80 up are parts of UTF-8 characters and must not be split. "a.b" becomes
        // "a\.b".
        if (u < 0x80 && !alnum && ch != '_') out += '\\';
        out += ch;
    }
    return out;
}

} // namespace engine
