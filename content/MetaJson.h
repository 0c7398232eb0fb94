#pragma once
// Readers of the metadata JSON of scene and actor records: missing numbers read as 0, missing
// texts as empty, required objects throw ContentRecordError.
#include "content/ContentBase.h"
#include "engine/Json.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

#include <string>
#include <string_view>

namespace qv::meta_json {

// Numbers, and texts that read as numbers.
float Float(const engine::Json& object, std::string_view key);
int Int(const engine::Json& object, std::string_view key);
// Texts as they are, other scalars as their JSON text; empty for missing or null.
std::string Text(const engine::Json& object, std::string_view key);
bool Has(const engine::Json& object, std::string_view key);
// The object under `key`; throws naming `what` when it is missing or not an object.
const engine::Json& Required(const engine::Json& object, std::string_view key, std::string_view what);
engine::Vector3 Vector3(const engine::Json& object, std::string_view key, std::string_view what);
engine::Vector2 Vector2(const engine::Json& object, std::string_view key, std::string_view what);
// "true" or "false" in any case, or a JSON boolean; nullopt for anything else.
std::optional<bool> Boolean(const engine::Json& object, std::string_view key);

} // namespace qv::meta_json
