#pragma once
// The one JSON type of the project: members keep their insertion order.
#include <nlohmann/json.hpp>

namespace engine {
using Json = nlohmann::ordered_json;
} // namespace engine
