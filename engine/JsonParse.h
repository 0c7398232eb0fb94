#pragma once
// JSON read from files and peers: parsed only under a bound on its nesting.
#include "engine/Json.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace engine {

// The deepest nesting of arrays and objects a document read from a file or a peer may have. Parsing
// itself is flat, but copying and printing a value recurse once per level, so a deeper document is
// refused before it is parsed.
inline constexpr int MAX_JSON_DEPTH = 512;

// Whether [first, last) nests arrays and objects deeper than limit (brackets inside strings do not count).
template <class It> bool JsonTooDeep(It first, It last, int limit = MAX_JSON_DEPTH) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (; first != last; ++first) {
        const char c = static_cast<char>(*first);
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Json::parse for outside text with the depth bound: too deep is a parse error (thrown, or a discarded
// value when allowExceptions is false), like any other malformed document.
template <class It> Json ParseJson(It first, It last, bool allowExceptions = true) {
    if (JsonTooDeep(first, last)) {
        if (!allowExceptions) return Json(Json::value_t::discarded);
        throw Json::parse_error::create(101, 0, "the document nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels",
                                        nullptr);
    }
    return Json::parse(first, last, nullptr, allowExceptions);
}
inline Json ParseJson(std::string_view text, bool allowExceptions = true) {
    return ParseJson(text.begin(), text.end(), allowExceptions);
}

} // namespace engine
