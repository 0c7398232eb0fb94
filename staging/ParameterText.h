#pragma once
// Instruction parameters read as text, the way the document's values are written by the page:
// strings as they are, booleans as "True"/"False", numbers as their decimal text, null and
// missing members as the empty text.
#include "engine/Json.h"

#include <optional>
#include <string>

namespace qv {

class ParameterText {
public:
    static std::string Text(const engine::Json& value);
    // Member of an object, or the empty text.
    static std::string Member(const engine::Json& object, const char* name);
    // "true" in any letter case; anything else (missing included) is false.
    static bool Bool(const engine::Json& object, const char* name);
    // A number, or a text that is one; none for the empty text or anything else.
    static std::optional<float> Number(const engine::Json& object, const char* name);
    // The "id" of an {"id": ...} object; empty for anything else.
    static std::string Id(const engine::Json& token);
};

} // namespace qv
