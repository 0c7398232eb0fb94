/*
 * Turns one named JSON array into typed items, reading the object afresh on every call. A missing
 * list, or one that is not an array, gives an empty result rather than an error.
 */
#include "content/JsonAnimationMetaDataSource.h"

#include "content/MetaJson.h"

#include <algorithm>
#include <cctype>

namespace qv {

std::vector<MetaInfoItem> JsonAnimationMetaDataSource::ReadList(std::string_view listName) const {
    namespace mj = meta_json;
    std::vector<MetaInfoItem> items;
    if (!lists_.is_object() || !lists_.contains(listName) || !lists_[std::string(listName)].is_array()) return items;
    for (const engine::Json& j : lists_[std::string(listName)]) {
        // Counts the items kept, so skipped entries do not use up the limit.
        if (items.size() >= kMaxItems) break;
        if (!j.is_object()) continue;
        MetaInfoItem item;
        item.ID = mj::Text(j, "ID");
        // The unsigned char parameter matters: tolower is undefined for the negative values a
        // plain char can hold.
        std::transform(item.ID.begin(), item.ID.end(), item.ID.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        item.Name = mj::Text(j, "Name");
        item.Text = mj::Text(j, "Text");
        // An item without this flag counts as disabled, and LoadAnimationMetaData then leaves it
        // out of its lists.
        item.Enabled = mj::Boolean(j, "Enabled").value_or(false);
        // Clamped before the cast, so a Type of -1 becomes 0 and one above Extras becomes Extras.
        item.Type = static_cast<AnimationType>(std::clamp(mj::Int(j, "Type"), 0, static_cast<int>(AnimationType::Extras)));
        item.StartFrame = mj::Int(j, "StartFrame");
        item.EndFrame = mj::Int(j, "EndFrame");
        item.EntryFrame = mj::Int(j, "EntryFrame");
        item.ExitFrame = mj::Int(j, "ExitFrame");
        item.BlendInFrames = mj::Int(j, "BlendInFrames");
        item.BlendOutFrames = mj::Int(j, "BlendOutFrames");
        item.PreviewFrame = mj::Int(j, "PreviewFrame");
        item.SilenceFrames = mj::Int(j, "SilenceFrames");
        item.MoodMultiplier = mj::Float(j, "MoodMultiplier");
        item.MoodIntensity = mj::Float(j, "MoodIntensity");
        item.Attitude = mj::Text(j, "Attitude");
        item.Stance = mj::Text(j, "Stance");
        item.TargetState = mj::Text(j, "TargetState");
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace qv
