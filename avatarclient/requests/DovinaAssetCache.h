#pragma once
// The in-memory table behind "$" paths, alive for the whole process. Main thread only.
#include "avatarclient/requests/DovinaAssetRequest.h"

#include <optional>
#include <string>

namespace qv {

class DovinaAssetCache {
public:
    static std::optional<DovinaRequestResult::Asset> Get(const std::string& key);
    static void Set(const std::string& key, DovinaRequestResult::Asset value);
    static bool Remove(const std::string& key);
    static bool Contains(const std::string& key);
    static void Clear();
};

} // namespace qv
