#pragma once
// Instructions the script does not show.
#include "render/PDFInstructionFormatterBase.h"

namespace qv {

class PDFNoopFormatter : public PDFInstructionFormatterBase {
public:
    using PDFInstructionFormatterBase::PDFInstructionFormatterBase;

protected:
    int Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const override;
};

} // namespace qv
