/*
 * Turns the numeric filter id of an instruction into the action that carries it out. The JSON
 * entry point only extracts the id and passes it on. The choice between the default, volume-backed
 * and none actions is made from the number, with VolumeNameOf deciding which ids have a volume.
 */
#include "staging/FilterFactory.h"

#include "staging/DefaultFilterAction.h"
#include "staging/DocumentTypeId.h"
#include "staging/FilterType.h"
#include "staging/IPostProcessingVolumeSource.h"
#include "staging/NoneFilterAction.h"
#include "staging/PPFilterAction.h"

namespace qv {

std::optional<std::string> FilterFactory::VolumeNameOf(int type) {
    switch (static_cast<FilterType>(type)) {
    case FilterType::BlackAndWhite: return "BlackAndWhiteFilter";
    case FilterType::Sepia: return "SepiaFilter";
    case FilterType::Blur: return "BlurFilter";
    case FilterType::Bloom: return "BloomFilter";
    case FilterType::Seventies: return "SeventiesFilter";
    case FilterType::Vignette: return "VignetteFilter";
    default: return std::nullopt;
    }
}

std::unique_ptr<FilterActionBase> FilterFactory::GetFilterActionByType(int type) {
    std::unique_ptr<FilterActionBase> action;
    if (type == static_cast<int>(FilterType::Default)) {
        action = std::make_unique<DefaultFilterAction>();
    } else if (auto volumeName = VolumeNameOf(type)) {
        // Id 4, Blur, asks the current source for "BlurFilter". With no current source the action
        // is still built, around a null volume.
        IPostProcessingVolumeSource* source = IPostProcessingVolumeSource::Current();
        action = std::make_unique<PPFilterAction>(source ? source->GetVolume(*volumeName) : nullptr);
    } else {
        action = std::make_unique<NoneFilterAction>();
    }
    action->Initialize();
    return action;
}

std::unique_ptr<FilterActionBase> FilterFactory::GetFilterAction(const engine::Json& filter) {
    if (!filter.is_object()) return std::make_unique<NoneFilterAction>();
    auto id = filter.find("id");
    // A missing id and one that DocumentTypeId gives no value for both become None, which has no
    // volume name and so ends as a NoneFilterAction.
    const std::optional<int> type = id == filter.end() ? std::nullopt : DocumentTypeId(*id);
    return GetFilterActionByType(type.value_or(static_cast<int>(FilterType::None)));
}

void FilterFactory::Reset(const FilterActionList& filters) {
    for (const auto& filter : filters) {
        // The list may hold null entries; they are skipped.
        if (filter) filter->Reset();
    }
}

} // namespace qv
