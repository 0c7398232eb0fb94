/*
 * Writes a speaker heading, the camera direction and then the spoken cues, each placed at the y
 * left by the one before.
 */
#include "render/PDFDialogueInstructionFormatter.h"

namespace qv {

int PDFDialogueInstructionFormatter::Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const {
    std::string heading = Upper(ReferenceText(parameters, "character", Quoted("No one")));
    const std::string mood = ReferenceText(parameters, "expression", "");
    // Added after Upper has run, so the mood stays in lower case: "Hero" and "Happy" give "HERO
    // (happy)".
    if (!mood.empty()) heading += " (" + Lower(mood) + ")";
    // Legacy effect entries carry no "text": they are silent lines.
    const std::string line = ReferenceText(parameters, "text", "");
    Write(block, x + SPEAKER_INDENT, y, heading);
    int next = AddCameraInformation(block, parameters, x, y - 20);
    if (line.empty()) {
        Write(block, x, next, "* Is silent *");
        return next - 35;
    }
    return WriteCues(block, line, x, next) - 20;
}

} // namespace qv
