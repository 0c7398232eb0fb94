/*
 * Keeps assets by string key in one process-wide table, which is built on first use. Get hands out
 * a copy, so later changes to the table do not alter what a caller already holds.
 */
#include "avatarclient/requests/DovinaAssetCache.h"

#include <unordered_map>

namespace qv {
namespace {
std::unordered_map<std::string, DovinaRequestResult::Asset>& Table() {
    static std::unordered_map<std::string, DovinaRequestResult::Asset> table;
    return table;
}
} // namespace

std::optional<DovinaRequestResult::Asset> DovinaAssetCache::Get(const std::string& key) {
    auto it = Table().find(key);
    if (it == Table().end()) return std::nullopt;
    return it->second;
}

// An existing entry under the same key is replaced.
void DovinaAssetCache::Set(const std::string& key, DovinaRequestResult::Asset value) { Table()[key] = std::move(value); }

bool DovinaAssetCache::Remove(const std::string& key) { return Table().erase(key) > 0; }

bool DovinaAssetCache::Contains(const std::string& key) { return Table().contains(key); }

void DovinaAssetCache::Clear() { Table().clear(); }

} // namespace qv
