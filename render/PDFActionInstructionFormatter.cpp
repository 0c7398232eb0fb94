/*
 * Writes an action as one sentence with the camera direction below it, using stock words for
 * absent parts.
 */
#include "render/PDFActionInstructionFormatter.h"

namespace qv {

int PDFActionInstructionFormatter::Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const {
    Write(block, x, y,
          ReferenceText(parameters, "character", Quoted("No one")) + " " + ReferenceText(parameters, "action", Quoted("acts on")) +
              " " + ReferenceText(parameters, "target", Quoted("No one")));
    // A sentence at 700 starts the camera information at 680.
    return AddCameraInformation(block, parameters, x, y - 20) - 20;
}

} // namespace qv
