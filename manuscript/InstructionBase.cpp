/*
 * Implements what the instruction kinds share: finding live parameters in the document entry,
 * choosing animation metadata, moving between recording states, and selection and destruction.
 * Parameters is the common source, read afresh by the metadata choice, the comparison and
 * ParameterOrNull. Select and Destroy do the shared bookkeeping around hooks that the kinds
 * override.
 */
#include "manuscript/InstructionBase.h"

#include "manuscript/IAnimationMetaDataLookup.h"
#include "manuscript/InstructionTrack.h"

#include "animation/IAnimationChannel.h"
#include "contentfile/PhonemeFile.h"

#include "engine/Scene.h"
#include "host/platform/CrashHelp.h"

#include <string>
#include <vector>

namespace qv {

JsonPtr InstructionBase::Parameters() const {
    if (!entry_) return parameters_;
    if (!entry_->is_object()) return nullptr;
    auto parameters = entry_->find("parameters");
    // The pointer aims at the member but shares ownership of the whole entry, so the entry lives
    // as long as the result is held. A missing or non-object member gives null.
    return parameters != entry_->end() && parameters->is_object() ? JsonPtr(entry_, &*parameters) : nullptr;
}
namespace {

// The text of an id member: a string as it is, anything else in its JSON form.
std::string IdText(const engine::Json& token) {
    // A missing id throws, which CalculateAnimationMetaData catches. An id stored as the number 12
    // becomes "12".
    const engine::Json& id = token.at("id");
    return id.is_string() ? id.get<std::string>() : id.dump();
}

// A member that holds a value: present and not null.
const engine::Json* ValueMember(const engine::Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// One text per child, in iteration order: {"a":1} gives "a":1 with its quotes. Null, a scalar and
// an empty container all give an empty list.
std::vector<std::string> ChildTexts(const engine::Json* token) {
    std::vector<std::string> texts;
    if (!token) return texts;
    if (token->is_object()) {
        for (auto it = token->begin(); it != token->end(); ++it) {
            texts.push_back(engine::Json(it.key()).dump() + ":" + it.value().dump());
        }
    } else if (token->is_array()) {
        for (const auto& element : *token) texts.push_back(element.dump());
    }
    return texts;
}

} // namespace

void InstructionBase::SelectBackward(const SelectionCallback& onSelect) {
    if (onSelect) onSelect(false, index_, nullptr, nullptr);
}

// Takes the stance from the scene's location, then looks up the record by type, action id and
// stance. A dialogue whose expression has id "smile" asks for ("dialogue", "smile", stance).
// Leaving early keeps the earlier metadata.
void InstructionBase::CalculateAnimationMetaData(InstructionTrack* parentTrack) {
    try {
        InstructionBase* scene = nullptr;
        if (instructionType_ == "scene") {
            scene = this;
        } else if (parentTrack) {
            if (PlayableContainerPtr cell = parentTrack->GetPreviousValidPlayableContainer(index_ + 1)) {
                scene = cell->instruction.Get();
            }
        }
        if (!scene || !scene->Parameters()) return;
        const engine::Json& sceneParameters = *scene->Parameters();
        const engine::Json* sceneToken = ValueMember(sceneParameters, "scene");
        const engine::Json* location = ValueMember(sceneParameters, "location1");
        // location2 counts only when location1 is absent or null.
        if (!location) location = ValueMember(sceneParameters, "location2");
        if (!sceneToken || !location) return;

        IAnimationMetaDataLookup* lookup = IAnimationMetaDataLookup::Current();
        if (!lookup) return;
        const std::optional<std::string> stance = lookup->LocationStance(IdText(*sceneToken), IdText(*location));
        if (!stance || instructionType_.empty()) return;

        if (instructionType_ == "scene" || instructionType_ == "music" || instructionType_ == "sound") {
            CalculateMetaData("idle", *stance);
        } else if (instructionType_ == "dialogue" || instructionType_ == "action") {
            const char* member = instructionType_ == "dialogue" ? "expression" : "action";
            const JsonPtr parameters = Parameters();
            if (!parameters) return;
            if (const engine::Json* token = ValueMember(*parameters, member)) CalculateMetaData(IdText(*token), *stance);
        }
    } catch (const std::exception& e) {
        CrashHelp::Report("UserInterface", e.what(), e);
    }
}

void InstructionBase::CalculateMetaData(const std::string& action, const std::string& stance) {
    if (action.empty()) return;
    IAnimationMetaDataLookup* lookup = IAnimationMetaDataLookup::Current();
    // Unlike the early exits, a lookup without a match clears the metadata held before.
    SetAnimationMetaData(lookup ? lookup->GetMeta(instructionType_, action, stance) : nullptr);
}

// The old state exits before the new one enters, so the two are not active together. Passing null
// just ends the current state.
void InstructionBase::SetRecordingState(RecordingStatePtr newState) {
    if (currentRecordingState_) currentRecordingState_->ExitState();
    currentRecordingState_ = std::move(newState);
    if (currentRecordingState_) currentRecordingState_->EnterState();
}

void InstructionBase::HandleRecordingState(InstructionBase* /*instruction*/) {
    if (!currentRecordingState_) return;
    RecordingStatePtr next = currentRecordingState_->HandleState();
    // Null from HandleState means stay in the current state; this path cannot end recording.
    if (!next) return;
    currentRecordingState_->ExitState();
    currentRecordingState_ = std::move(next);
    currentRecordingState_->EnterState();
}

bool InstructionBase::IsDataEqualTo(const engine::Json& parameters) const {
    // Missing parameters compare equal to an empty object, since both give no texts.
    return ChildTexts(Parameters().get()) == ChildTexts(&parameters);
}

void InstructionBase::Select(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                             std::int32_t relativeStartTimeMS) {
    // Set before the hook, so an override of SelectInternal already sees the instruction as
    // selected.
    isSelected_ = true;
    SelectInternal(parentTrack, layer, currentTimeMS, relativeStartTimeMS);
}

void InstructionBase::Destroy(bool destroyData, IFileWrapper* fileWrapper) {
    // The hook runs first, while the component still exists; the check then avoids destroying it a
    // second time.
    OnDestroyed(destroyData, fileWrapper);
    if (!IsDestroyed()) GetScene().Destroy(this);
}

engine::Json InstructionBase::ParameterOrNull(const char* name) const {
    const JsonPtr parameters = Parameters();
    if (!parameters || !parameters->is_object()) return nullptr;
    auto it = parameters->find(name);
    // Returns a copy, so changing the result does not alter the document.
    return it == parameters->end() ? engine::Json() : *it;
}

void InstructionBase::SetRecordingLipSync(std::vector<std::shared_ptr<IAnimationChannel>> channels,
                                          const std::vector<PhonemeContainer>& phonemes, IFileHandle& phonemesFile) {
    // Stored before the file is written, so the channels stay even when writing fails.
    lipSyncChannels_ = std::move(channels);
    for (const auto& channel : lipSyncChannels_) {
        if (channel && channel->GetChannelName() == "Mid_Head_Jnt_03") {
            channel->AddFadein(0.2f);
            // Only the first channel with this name gets the fade-in.
            break;
        }
    }
    PhonemeFile::SerializePhonemes(phonemesFile, phonemes);
}

} // namespace qv
