/*
 * Initialize fills two optional results from one scene object, the parsed extra values first and
 * then the flags its children name. A parse error therefore leaves before any child is read.
 */
#include "avatar/files/DovinaPreloadAsset.h"

#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/helpers/StringUtils.h"
#include "engine/Object.h"
#include "engine/Texture.h"

#include <charconv>

namespace qv {

namespace {

// A flag name in any case, or its number.
std::optional<DovinaPropertyFlag> FlagOf(std::string_view text) {
    int number = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must span the whole text: "1" is taken as an index, while "1a" goes on to the
    // name lookup. An index out of range gives none without trying the names.
    if (ec == std::errc() && end == text.data() + text.size()) {
        if (number >= 0 && static_cast<std::size_t>(number) < kDovinaPropertyFlagCount) return DovinaPropertyFlagAt(static_cast<std::size_t>(number));
        return std::nullopt;
    }
    const auto& map = DovinaMetadata::Property::PropertyMap();
    auto it = map.find(StringUtils::ToLowerFast(text));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

} // namespace

void DovinaPreloadAsset::Initialize() {
    engine::Object* object = sceneObject_.Get();
    if (!object) return;
    // Values already present are kept, so a repeated call does not parse again.
    if (!extraValue) {
        auto* sprite = object->GetComponent<DovinaSpriteComponent>();
        engine::Texture2D* texture = sprite && sprite->spriteName == DovinaExtraValue::kSpriteName ? sprite->texture.Get() : nullptr;
        if (texture) extraValue = DovinaExtraValue::Parse(texture->GetRawTextureData());
    }
    std::vector<DovinaPropertyFlag> flags;
    for (const engine::Transform* child : object->GetTransform().Children()) {
        const std::string& name = child->GetObject().Name();
        if (name.size() < 8 || StringUtils::ToUpperFast(std::string_view(name).substr(0, 8)) != "EXCLUDE_") continue;
        // "Exclude_1" passes "1" to FlagOf; a suffix it does not know is skipped.
        if (auto flag = FlagOf(std::string_view(name).substr(8))) flags.push_back(*flag);
    }
    // Without a match the optional is left alone, so ExcludeProperties returns null rather than an
    // empty list.
    if (!flags.empty()) excludeProperties = std::move(flags);
}

} // namespace qv
