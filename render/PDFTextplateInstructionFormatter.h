#pragma once
// A text plate heading with its speaker and the plate text in subtitle-sized rows; plates have no camera.
#include "render/PDFInstructionFormatterBase.h"

namespace qv {

class PDFTextplateInstructionFormatter : public PDFInstructionFormatterBase {
public:
    using PDFInstructionFormatterBase::PDFInstructionFormatterBase;

protected:
    int Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const override;
};

} // namespace qv
