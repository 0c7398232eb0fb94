#pragma once
// Who does what to whom, and the camera direction.
#include "render/PDFInstructionFormatterBase.h"

namespace qv {

class PDFActionInstructionFormatter : public PDFInstructionFormatterBase {
public:
    using PDFInstructionFormatterBase::PDFInstructionFormatterBase;

protected:
    int Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const override;
};

} // namespace qv
