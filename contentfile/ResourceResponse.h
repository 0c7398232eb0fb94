#pragma once
// What a node hands its children while it deserializes: a chain of responses that await results by reference
// id, or a context (field deserializer, referenced nodes) that receives the children's values.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "contentfile/FieldDeserializer.h"
#include "contentfile/SerializedTypes.h"

namespace qv {

class EngineNodeBase;

class ResourceResponse {
public:
    using CompletionHandler = std::function<void(ResourceResponse&)>;
    using ReferencedNodes = std::unordered_map<std::uint32_t, EngineNodeBase*>;

    ResourceResponse() = default;
    ResourceResponse(std::uint32_t referenceID, CompletionHandler completionHandler)
        : referenceID_(referenceID), completionHandler_(std::move(completionHandler)) {}
    // A context whose children's values go to `fields`.
    static std::shared_ptr<ResourceResponse> ForFields(std::shared_ptr<FieldDeserializer> fields) {
        auto context = std::make_shared<ResourceResponse>();
        context->SetFieldDeserializer(std::move(fields));
        return context;
    }
    // The same for values that go through named setters.
    static std::shared_ptr<ResourceResponse> ForSetters(std::vector<PropertySetter> setters) {
        return ForFields(std::make_shared<FieldDeserializer>(std::move(setters)));
    }

    std::uint32_t GetReferenceID() const { return referenceID_; }
    // The first response from this one along `next` that awaits the id; null when none does.
    ResourceResponse* CanHandle(std::uint32_t nodeReferenceID);

    // Texture, avatar, asset archive, material and audio results are engine assets of node kinds that carry
    // them in their own types.
    void HandleTextureResponse(std::any texture);
    void HandleMaterialResponse(std::any material);
    void HandleByteResponse(std::vector<std::uint8_t> bytes);
    void HandleAvatarResponse(std::any avatar);
    void HandleAssetBundleResponse(std::any bundle);
    void HandleWeightResponse(std::vector<WeightTable> weights);
    void HandleAudioClipResponse(std::any clip);
    // Runs the completion handler, when there is one.
    void Handle();

    const std::any& GetTextureRequest() const { return textureRequest_; }
    const std::vector<std::uint8_t>& GetByteRequest() const { return byteRequest_; }
    const std::any& GetAvatarRequest() const { return avatarRequest_; }
    const std::any& GetAssetBundleRequest() const { return assetBundleRequest_; }
    const std::any& GetMaterialRequest() const { return materialRequest_; }
    const std::vector<WeightTable>& GetWeightRequest() const { return weightRequest_; }
    const std::any& GetAudioClipRequest() const { return audioClipRequest_; }

    const std::shared_ptr<FieldDeserializer>& GetFieldDeserializer() const { return fieldDeserializer_; }
    void SetFieldDeserializer(std::shared_ptr<FieldDeserializer> f) { fieldDeserializer_ = std::move(f); }
    const std::shared_ptr<ReferencedNodes>& GetReferencedNodes() const { return referencedNodes_; }
    void SetReferencedNodes(std::shared_ptr<ReferencedNodes> nodes) { referencedNodes_ = std::move(nodes); }

    // Links are not owning: the node that made the chain keeps every response of it.
    ResourceResponse* GetPreviousResponse() const { return previous_; }
    ResourceResponse* GetNextResponse() const { return next_; }
    void SetPreviousResponse(ResourceResponse* r) { previous_ = r; }
    void SetNextResponse(ResourceResponse* r) { next_ = r; }

private:
    std::uint32_t referenceID_ = 0;
    ResourceResponse* previous_ = nullptr;
    ResourceResponse* next_ = nullptr;
    CompletionHandler completionHandler_;
    std::any textureRequest_;
    std::vector<std::uint8_t> byteRequest_;
    std::any avatarRequest_;
    std::any assetBundleRequest_;
    std::any materialRequest_;
    std::vector<WeightTable> weightRequest_;
    std::any audioClipRequest_;
    std::shared_ptr<FieldDeserializer> fieldDeserializer_;
    std::shared_ptr<ReferencedNodes> referencedNodes_;
};

using ResponsePtr = std::shared_ptr<ResourceResponse>;

} // namespace qv
