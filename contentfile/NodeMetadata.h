#pragma once
// Reading the JSON metadata and the little-endian payload of a node record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contentfile/AssetResource.h"
#include "engine/Json.h"

namespace qv::nodemeta {

// The metadata parsed as JSON; an absent metadata gives an empty object. Throws engine::Json's parse error
// for text that is not JSON.
inline engine::Json Parse(const AssetResource& record) {
    const auto& bytes = record.GetMetaData();
    if (!bytes || bytes->empty()) return engine::Json::object();
    return engine::Json::parse(bytes->begin(), bytes->end());
}

inline std::string Text(const engine::Json& meta, const char* key, std::string fallback = {}) {
    auto it = meta.find(key);
    if (it == meta.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

// An unsigned number, such as a reference id; the fallback for anything else.
inline std::uint32_t Unsigned(const engine::Json& meta, const char* key, std::uint32_t fallback = 0) {
    auto it = meta.find(key);
    if (it == meta.end() || !it->is_number_unsigned()) return fallback;
    return it->get<std::uint32_t>();
}

inline bool Has(const engine::Json& meta, const char* key) {
    auto it = meta.find(key);
    return it != meta.end() && !it->is_null();
}

// The floats of a record's data: size / 4 of them.
std::vector<float> Floats(const AssetResource& record);

} // namespace qv::nodemeta
