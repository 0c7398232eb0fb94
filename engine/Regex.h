#pragma once
// Small PCRE2 wrapper. Patterns and subjects are UTF-8; every offset and length is in bytes.
// A compiled Regex is immutable and may be shared between threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A bad pattern, an invalid UTF-8 subject or a matcher failure (for example a hit match limit).
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RegexGroup {
    bool matched = false;
    size_t offset = 0;
    size_t length = 0;
    std::string text;
};

struct RegexMatch {
    // groups[0] is the whole match, groups[i] the i-th capture group.
    std::vector<RegexGroup> groups;

    size_t Offset() const { return groups[0].offset; }
    size_t Length() const { return groups[0].length; }
    const std::string& Text() const { return groups[0].text; }
    // The text of group i; empty when the group did not take part or does not exist.
    const std::string& Group(size_t i) const;
    // The text of a named group; empty when it did not take part or does not exist.
    const std::string& Group(std::string_view name) const;

private:
    friend class Regex;
    std::vector<std::pair<std::string, size_t>> names_;
};

class Regex {
public:
    enum Flags : uint32_t {
        None = 0,
        IgnoreCase = 1u << 0,
        Multiline = 1u << 1,  // ^ and $ at line breaks
        DotAll = 1u << 2,     // . matches line breaks too
        Extended = 1u << 3,   // white space and # comments in the pattern are ignored
        AsciiClasses = 1u << 4, // \d, \w, \s and POSIX classes stay ASCII (they are Unicode by default)
    };

    // Throws RegexError with the compiler's message and offset on a bad pattern.
    explicit Regex(std::string_view pattern, uint32_t flags = None);

    const std::string& Pattern() const { return pattern_; }
    size_t GroupCount() const;

    // The whole subject must match.
    std::optional<RegexMatch> Match(std::string_view subject) const;
    // The first match at or after byte offset start.
    std::optional<RegexMatch> Search(std::string_view subject, size_t start = 0) const;
    bool IsMatch(std::string_view subject) const { return Search(subject).has_value(); }
    // Every non-overlapping match, left to right; empty matches advance by one character.
    std::vector<RegexMatch> FindAll(std::string_view subject) const;

    // Replaces every match (or only the first). The replacement may use $0..$99, ${name} and $$.
    std::string Replace(std::string_view subject, std::string_view replacement, bool all = true) const;
    std::string Replace(std::string_view subject, const std::function<std::string(const RegexMatch&)>& fn,
                        bool all = true) const;

    // Quotes every character that has a meaning in a pattern.
    static std::string Escape(std::string_view text);

private:
    struct Code;
    std::optional<RegexMatch> Run(std::string_view subject, size_t start, uint32_t options) const;

    std::string pattern_;
    std::shared_ptr<const Code> code_;
};

} // namespace engine
