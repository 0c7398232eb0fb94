/*
 * Turns asset bytes into a makeup set or an eye on behalf of the asset request. Install stores the
 * callback that supplies the eye material and then registers Decode, which asks that callback at
 * each eye decode. FindEyeMaterial is a lookup that such a callback can use.
 */
#include "avatar/textures/DovinaDisposableAssetDecoder.h"

#include "avatar/textures/DovinaEye.h"
#include "avatar/textures/DovinaMakeupSet.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"

#include <algorithm>
#include <cctype>

namespace qv {
namespace {

DovinaDisposableAssetDecoder::EyeMaterialSource& EyeSource() {
    static DovinaDisposableAssetDecoder::EyeMaterialSource source;
    return source;
}

// The length test comes first because std::equal reads as many characters of the literal as name
// holds: "Eye" matches, "Eyes" does not.
bool IsEye(const std::string& name) {
    return name.size() == 3 && std::equal(name.begin(), name.end(), "eye", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

std::shared_ptr<IDovinaDisposableAsset> DovinaDisposableAssetDecoder::Decode(DovinaAssetRequest::AssetType type,
                                                                             std::span<const std::uint8_t> bytes) {
    if (type == DovinaAssetRequest::AssetType::MakeupSet) return DovinaMakeupSet::Create(bytes);
    // An empty callback gives a null material, which DovinaEye::Create refuses.
    if (type == DovinaAssetRequest::AssetType::Eye) return DovinaEye::Create(bytes, EyeSource() ? EyeSource()() : nullptr);
    return nullptr;
}

void DovinaDisposableAssetDecoder::Install(EyeMaterialSource eyeMaterial) {
    // Stored before Decode is registered, so a decode finds it in place.
    EyeSource() = std::move(eyeMaterial);
    DovinaAssetRequest::SetDisposableAssetDecoder(&Decode);
}

const engine::Material* DovinaDisposableAssetDecoder::FindEyeMaterial(const engine::Object* baseModel) {
    if (!baseModel) return nullptr;
    for (const engine::Renderer* renderer : baseModel->GetComponentsInChildren<engine::Renderer>(true)) {
        for (const engine::Material* material : renderer->SharedMaterials()) {
            if (material && IsEye(material->Name())) return material;
        }
    }
    return nullptr;
}

} // namespace qv
