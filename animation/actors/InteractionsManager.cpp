/*
 * Keeps the timeline of an interaction. Setup records the key and the start time and enables the
 * component, LateUpdate turns elapsed time into progress for the concrete rig, and Cleanup puts
 * everything back to idle.
 */
#include "animation/actors/InteractionsManager.h"

#include "manuscript/RenderTime.h"

namespace qv {

namespace {

bool IsNoneText(const std::string& text) {
    const std::string none = InteractionTypeData::NONE_STRING;
    if (text.size() != none.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != none[i]) return false;
    }
    return true;
}

} // namespace

void InteractionsManager::Awake() { anim = GetObject().GetComponent<engine::Animator>(); }

void InteractionsManager::Setup(engine::Object* other, int duration, const std::string& stance,
                                const std::string& interaction, const std::string& role, const std::string& modifier) {
    // Undoes the previous interaction first; if the new type is None, the component simply stays
    // disabled.
    Cleanup();
    InteractionTypeData type(stance, interaction, role, modifier);
    if (type == InteractionTypeData::None()) return;
    currentTypeData = type;
    durationMS = duration;
    isSetup = true;
    startTime = RenderTime::GetCurrentTimeMS();
    SetEnabled(true);
    // Called last, so the concrete rig already sees the new type, duration and start time through
    // the accessors.
    InternalSetup(other, currentTypeData);
}

void InteractionsManager::Cleanup() {
    currentTypeData = InteractionTypeData::None();
    isSetup = false;
    SetEnabled(false);
    // Runs even when nothing was set up, so implementations must tolerate repeated calls.
    InternalCleanup();
}

void InteractionsManager::LateUpdate() {
    engine::Animator* animator = anim.Get();
    if (IsNoneText(currentTypeData.interaction) || !isSetup || animator == nullptr || !animator->Enabled()) {
        if (isSetup) Cleanup();
        return;
    }
    // 500 ms into a 2000 ms interaction gives 0.25. A duration of zero or less gives 1 at once:
    // one update, then the end.
    const float t = durationMS <= 0 ? 1.0f
                                    : static_cast<float>(RenderTime::GetCurrentTimeMS() - startTime) /
                                          static_cast<float>(durationMS);
    UpdateInteraction(currentTypeData, t);
    if (t >= 1.0f) Cleanup();
}

} // namespace qv
