/*
 * Writes one row with the music's text, or "Nothing" in quotation marks, and takes 40 points.
 */
#include "render/PDFMusicInstructionFormatter.h"

namespace qv {

int PDFMusicInstructionFormatter::Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const {
    Write(block, x, y, ReferenceText(parameters, "music", Quoted("Nothing")) + " starts playing.");
    return y - 40;
}

} // namespace qv
