#include "avatarclient/DovinaAssetRequest.h"

#include "engine/Object.h"

namespace qv {

std::unordered_map<engine::HandleId, std::shared_ptr<IDovinaPreloadAsset>, DovinaAssetRequest::HandleHash,
                   DovinaAssetRequest::HandleEqual>&
DovinaAssetRequest::PreloadAssets() {
    static std::unordered_map<engine::HandleId, std::shared_ptr<IDovinaPreloadAsset>, HandleHash, HandleEqual> table;
    return table;
}

DovinaAssetRequest::PreloadFactory& DovinaAssetRequest::Factory() {
    static PreloadFactory factory;
    return factory;
}

std::shared_ptr<IDovinaPreloadAsset> DovinaAssetRequest::EnsurePreloadAsset(engine::Object& object) {
    auto& table = PreloadAssets();
    if (auto it = table.find(object.Handle()); it != table.end()) return it->second;
    if (!Factory()) return nullptr;
    auto info = Factory()(object);
    table[object.Handle()] = info;
    return info;
}

void DovinaAssetRequest::RemovePreloadAsset(engine::Object& object) { PreloadAssets().erase(object.Handle()); }

void DovinaAssetRequest::SetPreloadFactory(PreloadFactory factory) {
    Factory() = std::move(factory);
    PreloadAssets().clear();
}

bool DovinaAssetRequest::HasPreloadFactory() { return static_cast<bool>(Factory()); }

} // namespace qv
