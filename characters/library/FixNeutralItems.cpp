/*
 * Walks the template's "definition" object, takes the first "hair" or "shoes" entry whose id names
 * a gender other than "neutral", and rebuilds that id in place. Entries without a filled text id
 * are passed over, and the result is false when no entry had to change.
 */
#include "characters/library/FixNeutralItems.h"

#include "characters/data/CharacterReference.h"
#include "characters/data/CharacterSaveLoadHelp.h"

namespace qv {

bool FixNeutralItems::Execute(CharacterReference& reference, QCDFileFormat&, IFileWrapper&) {
    if (!reference.JSONTemplate) return false;
    engine::Json& data = reference.JSONTemplate->Data();
    const auto definition = data.find("definition");
    if (definition == data.end() || !definition->is_object()) return false;
    for (auto it = definition->begin(); it != definition->end(); ++it) {
        if (it.key() != "hair" && it.key() != "shoes") continue;
        if (!it.value().is_object()) continue;
        const auto id = it.value().find("id");
        if (id == it.value().end() || !id->is_string() || id->get<std::string>().empty()) continue;
        const CCItemID parsed = CharacterSaveLoadHelp::ParseCCItemID(id->get<std::string>());
        if (parsed.Gender == "neutral") continue;
        // The parsed id carries its bundle type in mapped form, so the reverse map supplies the
        // text for the new id's first part.
        const auto& names = CharacterSaveLoadHelp::ReverseMappedBundleTypes();
        const auto name = names.find(parsed.BundleType);
        const std::string type = name != names.end() ? name->second : "unknown";
        it.value()["id"] = type + ".neutral." + parsed.Category + "." + parsed.ID;
        return true;
    }
    return false;
}

} // namespace qv
