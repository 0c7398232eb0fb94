/*
 * Adds no rows and answers y unchanged, so the entry takes no space.
 */
#include "render/PDFNoopFormatter.h"

namespace qv {

int PDFNoopFormatter::Format(PDFScriptBlock&, const engine::Json&, int, int y) const { return y; }

} // namespace qv
