#pragma once
// A speaker heading with the mood, the camera direction and the line in subtitle-sized rows; also the legacy effect entries.
#include "render/PDFInstructionFormatterBase.h"

namespace qv {

class PDFDialogueInstructionFormatter : public PDFInstructionFormatterBase {
public:
    using PDFInstructionFormatterBase::PDFInstructionFormatterBase;

protected:
    int Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const override;
};

} // namespace qv
