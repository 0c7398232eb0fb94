/*
 * Rebuilds a template's "voice" entry as a fresh object of "id" and "variation" when it has a
 * "voiceName" or lacks a variation. The old texts are read first, two steps fill the new object,
 * and it replaces the old entry whole, so other keys are not carried over.
 */
#include "characters/library/FixVoiceAttributes.h"

#include "characters/data/CharacterReference.h"
#include "characters/items/CCItem.h"

namespace qv {

namespace {

// A missing key and a value that is not text both read as empty.
std::string TextOf(const engine::Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

bool FixVoiceAttributes::Execute(CharacterReference& reference, QCDFileFormat&, IFileWrapper&) {
    if (!reference.JSONTemplate) return false;
    engine::Json& data = reference.JSONTemplate->Data();
    const auto definition = data.find("definition");
    if (definition == data.end() || !definition->is_object()) return false;
    const auto voice = definition->find("voice");
    if (voice == definition->end() || !voice->is_object()) return false;
    const std::string voiceName = TextOf(*voice, "voiceName");
    const std::string variation = TextOf(*voice, "variation");
    const std::string oldId = TextOf(*voice, "id");
    const std::string gender = TextOf(data, "gender");
    engine::Json fixed = engine::Json::object();
    bool changed = false;
    if (!voiceName.empty()) {
        fixed["id"] = voiceName;
        fixed["variation"] = oldId;
        changed = true;
    }
    // This tests the old variation, so it can overrule the step above: voiceName "A", id "B", no
    // variation and gender "male" give id "A" with the male variation, not "B".
    if (variation.empty()) {
        fixed["id"] = !voiceName.empty() ? voiceName : oldId;
        if (gender == "male") fixed["variation"] = CCItem::kMaleVoiceVariation;
        else if (gender == "female") fixed["variation"] = CCItem::kFemaleVoiceVariation;
        changed = true;
    }
    if (!changed) return false;
    (*definition)["voice"] = fixed;
    return true;
}

} // namespace qv
