#include "content/MetaJson.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qv::meta_json {

bool Has(const engine::Json& object, std::string_view key) {
    return object.is_object() && object.contains(key) && !object[std::string(key)].is_null();
}

float Float(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return 0.0f;
    const engine::Json& v = object[std::string(key)];
    if (v.is_number()) return v.get<float>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        char* end = nullptr;
        const float f = std::strtof(s.c_str(), &end);
        return end && end != s.c_str() ? f : 0.0f;
    }
    return 0.0f;
}

int Int(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return 0;
    const engine::Json& v = object[std::string(key)];
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_number()) return static_cast<int>(v.get<double>());
    if (v.is_string()) return std::atoi(v.get<std::string>().c_str());
    return 0;
}

std::string Text(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return {};
    const engine::Json& v = object[std::string(key)];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

const engine::Json& Required(const engine::Json& object, std::string_view key, std::string_view what) {
    if (!Has(object, key) || !object[std::string(key)].is_object()) {
        throw ContentRecordError(std::string(what) + " lacks \"" + std::string(key) + "\"");
    }
    return object[std::string(key)];
}

engine::Vector3 Vector3(const engine::Json& object, std::string_view key, std::string_view what) {
    const engine::Json& v = Required(object, key, what);
    return {Float(v, "x"), Float(v, "y"), Float(v, "z")};
}

engine::Vector2 Vector2(const engine::Json& object, std::string_view key, std::string_view what) {
    const engine::Json& v = Required(object, key, what);
    return {Float(v, "x"), Float(v, "y")};
}

std::optional<bool> Boolean(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return std::nullopt;
    const engine::Json& v = object[std::string(key)];
    if (v.is_boolean()) return v.get<bool>();
    if (!v.is_string()) return std::nullopt;
    std::string s = v.get<std::string>();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

} // namespace qv::meta_json
