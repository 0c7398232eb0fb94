/*
 * Writes one row with the sound's text, or "Nothing" in quotation marks, and takes 40 points.
 */
#include "render/PDFSoundInstructionFormatter.h"

namespace qv {

int PDFSoundInstructionFormatter::Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const {
    Write(block, x, y, ReferenceText(parameters, "sound", Quoted("Nothing")) + " is heard.");
    return y - 40;
}

} // namespace qv
