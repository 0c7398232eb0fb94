#pragma once
// One message from the page, read as outside data: parsed under limits that hold while parsing,
// then checked against the shape its type has.
#include "engine/Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace viewkit {

class PageMessage {
public:
    struct Limits {
        std::size_t maxBytes = 4 * 1024 * 1024;
        std::size_t maxDepth = 64;       // nested arrays and objects
        std::size_t maxValues = 100000;  // values of every kind, members and elements
    };

    // The parsed message, or none with `error` set. Parsing stops at the first value past a limit.
    static std::optional<engine::Json> Parse(std::string_view text, std::string& error, const Limits& limits);
    static std::optional<engine::Json> Parse(std::string_view text, std::string& error) { return Parse(text, error, {}); }

    // Empty when the message has the fields its "type" needs, with their types and ranges;
    // otherwise what is wrong. Unknown types are wrong.
    static std::string Check(const engine::Json& message);

    // A call's id, when it has a usable one (for answering a refused call).
    static std::optional<std::int64_t> CallId(const engine::Json& message);
    // The id of a call whose text did not parse, read from what came before the fault (the page
    // kit sends "type" and "id" first), so that its refusal still settles the call.
    static std::optional<std::int64_t> CallIdOfBroken(std::string_view text, const Limits& limits);
    static std::optional<std::int64_t> CallIdOfBroken(std::string_view text) { return CallIdOfBroken(text, {}); }
};

} // namespace viewkit
