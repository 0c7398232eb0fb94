/*
 * Reads JSON values leniently: a wrong type or a missing member gives an empty text, false or no
 * value. Member, Bool and Id build on Text, whereas Number looks at the JSON type itself, so a
 * boolean yields no number.
 */
#include "staging/ParameterText.h"

#include "manuscript/ReplaceBlitShader.h"

#include <algorithm>
#include <cctype>

namespace qv {

std::string ParameterText::Text(const engine::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "";
    return value.dump();
}

std::string ParameterText::Member(const engine::Json& object, const char* name) {
    if (!object.is_object()) return "";
    auto it = object.find(name);
    return it == object.end() ? std::string() : Text(*it);
}

bool ParameterText::Bool(const engine::Json& object, const char* name) {
    std::string text = Member(object, name);
    // Text turns a JSON true into "True", so lowering the case lets booleans and strings share one
    // comparison. The unsigned parameter matters because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "true";
}

std::optional<float> ParameterText::Number(const engine::Json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    if (it->is_number()) return it->get<float>();
    if (it->is_string()) return ReplaceBlitShader::ParseFloat(it->get<std::string>());
    return std::nullopt;
}

std::string ParameterText::Id(const engine::Json& token) {
    if (!token.is_object()) return "";
    return Member(token, "id");
}

} // namespace qv
