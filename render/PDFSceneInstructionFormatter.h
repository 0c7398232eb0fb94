#pragma once
// The scene heading, the camera direction and where each actor is.
#include "render/PDFInstructionFormatterBase.h"

namespace qv {

class PDFSceneInstructionFormatter : public PDFInstructionFormatterBase {
public:
    using PDFInstructionFormatterBase::PDFInstructionFormatterBase;

protected:
    int Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const override;
};

} // namespace qv
