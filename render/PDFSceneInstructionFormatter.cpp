/*
 * Stacks the heading, the optional camera rows and one row per actor present, each starting where
 * the last ended.
 */
#include "render/PDFSceneInstructionFormatter.h"

namespace qv {

int PDFSceneInstructionFormatter::Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const {
    Write(block, x, y, "SCENE (" + ReferenceText(parameters, "scene", "No scene selected") + ")");
    int next = AddCameraInformation(block, parameters, x, y - 20);
    // With no camera and y at 700, the actors land at 680 and 665 and the block ends at 630.
    for (const auto& [actor, location] : {std::pair{"actor1", "location1"}, std::pair{"actor2", "location2"}}) {
        if (!parameters.contains(actor)) continue;
        Write(block, x, next, ReferenceText(parameters, actor, "") + " is " + ReferenceText(parameters, location, "somewhere"));
        next -= 15;
    }
    return next - 20;
}

} // namespace qv
