/*
 * Writes an indented heading with the speaker in lower case, then the plate's cues from the left
 * edge x.
 */
#include "render/PDFTextplateInstructionFormatter.h"

namespace qv {

int PDFTextplateInstructionFormatter::Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const {
    const std::string speaker = ReferenceText(parameters, "character", "Silent");
    Write(block, x + SPEAKER_INDENT, y, Upper("TEXT PlATE") + " (" + Lower(speaker) + ")");
    // Here "text" is a plain string, not a reference object, so ReferenceText does not fit;
    // anything else counts as empty.
    const engine::Json* text = parameters.contains("text") ? &parameters["text"] : nullptr;
    const std::string plate = text && text->is_string() ? text->get<std::string>() : std::string();
    return WriteCues(block, plate, x, y - 20) - 20;
}

} // namespace qv
