#pragma once
// The printable script of a manuscript as a PDF: the title, then one block per instruction down
// letter pages in Courier. A block that does not fit below the current one starts a new page; one
// taller than a page continues row by row on the next pages, so nothing is lost at a break.
#include "render/PDFScriptBlock.h"

#include "engine/Json.h"

#include <string>
#include <vector>

namespace qv {

class PrintableScriptWriter {
public:
    using Page = std::vector<PDFScriptBlock::Row>;

    static std::vector<Page> Paginate(const std::string& title, const std::vector<engine::Json>& entries);
    // Written whole or not at all; throws std::runtime_error with the reason.
    static void Write(const std::string& title, const std::vector<engine::Json>& entries, const std::string& path);
    // Courier's WinAnsi code page; what it lacks becomes "?".
    static std::string ToWinAnsi(const std::string& utf8);
};

} // namespace qv
