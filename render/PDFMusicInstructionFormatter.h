/*
 * Supplies the Format step that FormatPDFInstruction of the base class calls for a music entry.
 */
#pragma once
// The music cue.
#include "render/PDFInstructionFormatterBase.h"

namespace qv {

class PDFMusicInstructionFormatter : public PDFInstructionFormatterBase {
public:
    using PDFInstructionFormatterBase::PDFInstructionFormatterBase;

protected:
    int Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const override;
};

} // namespace qv
