/*
 * Gives a template that lacks "type" a fixed one; an existing value stays, whatever it is.
 */
#include "characters/library/FixTypes.h"

#include "characters/data/CharacterReference.h"

namespace qv {

bool FixTypes::Execute(CharacterReference& reference, QCDFileFormat&, IFileWrapper&) {
    if (!reference.JSONTemplate || reference.JSONTemplate->Data().contains("type")) return false;
    reference.JSONTemplate->Data()["type"] = "Quorvane";
    return true;
}

} // namespace qv
