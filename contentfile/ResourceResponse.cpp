#include "contentfile/ResourceResponse.h"

namespace qv {

ResourceResponse* ResourceResponse::CanHandle(std::uint32_t nodeReferenceID) {
    for (ResourceResponse* r = this; r; r = r->next_) {
        if (r->referenceID_ == nodeReferenceID) return r;
    }
    return nullptr;
}

void ResourceResponse::HandleTextureResponse(std::any texture) {
    textureRequest_ = std::move(texture);
    Handle();
}
void ResourceResponse::HandleMaterialResponse(std::any material) {
    materialRequest_ = std::move(material);
    Handle();
}
void ResourceResponse::HandleByteResponse(std::vector<std::uint8_t> bytes) {
    byteRequest_ = std::move(bytes);
    Handle();
}
void ResourceResponse::HandleAvatarResponse(std::any avatar) {
    avatarRequest_ = std::move(avatar);
    Handle();
}
void ResourceResponse::HandleAssetBundleResponse(std::any bundle) {
    assetBundleRequest_ = std::move(bundle);
    Handle();
}
void ResourceResponse::HandleWeightResponse(std::vector<WeightTable> weights) {
    weightRequest_ = std::move(weights);
    Handle();
}
void ResourceResponse::HandleAudioClipResponse(std::any clip) {
    audioClipRequest_ = std::move(clip);
    Handle();
}

void ResourceResponse::Handle() {
    if (completionHandler_) completionHandler_(*this);
}

} // namespace qv
