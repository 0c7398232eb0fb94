/*
 * Lays a manuscript out as rows on pages and turns those pages into a PDF file through libHaru.
 * Write asks Paginate for the finished rows first, then draws each one at its stored position, so
 * every page-break decision sits in Paginate and none in the drawing loop. Text stays UTF-8 until
 * ToWinAnsi converts it at the moment of drawing. Errors from libHaru collect in one record that
 * Write checks after drawing, and the bytes reach the disk only once the whole document exists in
 * memory.
 */
#include "render/PrintableScriptWriter.h"

#include "render/PDFInstructionFormatterBase.h"

#include "manuscript/Utf16Text.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Log.h"

#include <hpdf.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace qv {
namespace {

using Formatter = PDFInstructionFormatterBase;

struct HaruError {
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// Keeps only the first error, since later ones are often just consequences of it. Returning
// normally lets libHaru carry on, so callers must look at the record or at the returned status.
void OnHaruError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
    auto* error = static_cast<HaruError*>(data);
    if (error->code == HPDF_OK) *error = {code, detail};
}

struct DocumentCloser {
    void operator()(HPDF_Doc pdf) const { HPDF_Free(pdf); }
};

std::string Describe(const HaruError& error) {
    char text[64];
    std::snprintf(text, sizeof text, "PDF error 0x%04X (%u)", static_cast<unsigned>(error.code),
                  static_cast<unsigned>(error.detail));
    return text;
}

} // namespace

// Vertical positions follow PDF and shrink down the page, so a new page means going back up to the
// top line. The result has at least one page, which holds the title even when there are no
// entries.
std::vector<PrintableScriptWriter::Page> PrintableScriptWriter::Paginate(const std::string& title,
                                                                         const std::vector<engine::Json>& entries) {
    const int x = Formatter::LEFT_MARGIN;
    const int top = Formatter::TOP_LINE;
    std::vector<Page> pages(1);
    pages.back().push_back({x, top, Formatter::TITLE_SIZE, title});
    int y = top - 50;
    bool pageDue = false;  // the last block ended below the margin: what comes next starts a page
    const auto newPage = [&] {
        // An empty last page is reused, so no blank page arises here.
        if (!pages.back().empty()) pages.emplace_back();
        pageDue = false;
    };
    for (const engine::Json& entry : entries) {
        const std::unique_ptr<Formatter> formatter = Formatter::CreateFormatter(entry);
        if (pageDue) {
            // Laid out only to learn whether the entry has rows. One without rows is skipped and
            // leaves the break pending, so a script ending in such entries gets no blank last
            // page.
            PDFScriptBlock probe = formatter->FormatPDFInstruction(x, top);
            if (probe.rows.empty()) continue;
            newPage();
            y = top;
        }
        PDFScriptBlock block = formatter->FormatPDFInstruction(x, y);
        if (Formatter::CheckOverflow(block.next)) {
            newPage();
            y = top;
            // The rows carry absolute positions, so the block has to be formatted again from the
            // top rather than moved.
            block = formatter->FormatPDFInstruction(x, y);
        }
        if (!Formatter::CheckOverflow(block.next)) {
            pages.back().insert(pages.back().end(), block.rows.begin(), block.rows.end());
            y = block.next;
            continue;
        }
        // Taller than a page: a row that would fall below the margin begins the next page.
        int shift = 0;
        // The shift carries over from row to row and keeps their spacing after a break. If the top
        // were 700, the margin 50 and the rows 20 apart, a row at 40 would move to 700 with a
        // shift of 660, and the next, formatted at 20, would land at 680.
        for (PDFScriptBlock::Row row : block.rows) {
            row.y += shift;
            if (row.y < Formatter::BOTTOM_MARGIN) {
                newPage();
                shift += top - row.y;
                row.y = top;
            }
            pages.back().push_back(std::move(row));
        }
        // The formatter computed the end for an unbroken block, so it needs the same shift as the
        // last row.
        y = block.next + shift;
        if (Formatter::CheckOverflow(y)) pageDue = true;
    }
    return pages;
}

void PrintableScriptWriter::Write(const std::string& title, const std::vector<engine::Json>& entries, const std::string& path) {
    // Declared before the document because libHaru holds its address until the document is freed;
    // locals are destroyed in reverse order.
    HaruError error;
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentCloser> pdf(HPDF_New(&OnHaruError, &error));
    if (!pdf) throw std::runtime_error("Unable to start a PDF document");
    HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_NONE);
    HPDF_SetInfoAttr(pdf.get(), HPDF_INFO_TITLE, "Manuscript");
    HPDF_SetInfoAttr(pdf.get(), HPDF_INFO_AUTHOR, "Quorvane");
    HPDF_SetPageMode(pdf.get(), HPDF_PAGE_MODE_USE_NONE);
    HPDF_Font font = HPDF_GetFont(pdf.get(), "Courier", "WinAnsiEncoding");
    if (!font) throw std::runtime_error("Unable to use Courier: " + Describe(error));

    for (const Page& rows : Paginate(title, entries)) {
        HPDF_Page page = HPDF_AddPage(pdf.get());
        if (!page) throw std::runtime_error("Unable to add a page: " + Describe(error));
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
        HPDF_Page_SetRGBFill(page, 0.0f, 0.0f, 0.0f);
        for (const PDFScriptBlock::Row& row : rows) {
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, font, row.size);
            HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(row.x), static_cast<HPDF_REAL>(row.y), ToWinAnsi(row.text).c_str());
            HPDF_Page_EndText(page);
        }
    }
    // The statuses of the drawing calls above are not looked at one by one; the handler's record
    // catches a failure in any of them.
    if (error.code != HPDF_OK) throw std::runtime_error("Unable to draw the script: " + Describe(error));

    // The library's own file writing checks nothing: it reports success over a file a full disk
    // left empty. The document is made in memory and written whole, every write checked.
    if (HPDF_SaveToStream(pdf.get()) != HPDF_OK) throw std::runtime_error("Unable to make the script: " + Describe(error));
    std::vector<std::uint8_t> bytes(HPDF_GetStreamSize(pdf.get()));
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    // The size goes in as the buffer's capacity and comes back as the count of bytes read.
    // Reaching the end of the stream counts as success, provided that count matches.
    const HPDF_STATUS read = bytes.empty() ? HPDF_OK : HPDF_ReadFromStream(pdf.get(), bytes.data(), &size);
    if (bytes.empty() || (read != HPDF_OK && read != HPDF_STREAM_EOF) || size != bytes.size()) {
        throw std::runtime_error("Unable to make the script: " + Describe(error));
    }
    engine::AtomicFileWriter file(path, ".part");
    // Commit runs only if the write succeeded.
    if (!file.Write(bytes) || !file.Commit()) {
        engine::Log::Error("Unable to write " + path + ": " + file.Error());
        throw std::runtime_error(file.OutOfSpace() ? file.UserMessage() : "Unable to write " + path + ": " + file.Error());
    }
}

std::string PrintableScriptWriter::ToWinAnsi(const std::string& utf8) {
    static const std::unordered_map<char16_t, char> kHigh = {
        {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x201E, '\x84'}, {0x2026, '\x85'}, {0x2020, '\x86'},
        {0x2021, '\x87'}, {0x02C6, '\x88'}, {0x2030, '\x89'}, {0x0160, '\x8A'}, {0x2039, '\x8B'}, {0x0152, '\x8C'},
        {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x2019, '\x92'}, {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'},
        {0x2013, '\x96'}, {0x2014, '\x97'}, {0x02DC, '\x98'}, {0x2122, '\x99'}, {0x0161, '\x9A'}, {0x203A, '\x9B'},
        {0x0153, '\x9C'}, {0x017E, '\x9E'}, {0x0178, '\x9F'}};
    const std::u16string units = Utf16Text::FromUtf8(utf8);
    std::string out;
    // Each UTF-16 unit yields at most one byte, so this is enough room.
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c < 0x20) {
            out += ' ';
        } else if (c < 0x7F || (c >= 0xA0 && c <= 0xFF)) {
            // In these ranges the code page matches Unicode, so é (0xE9) stays byte 0xE9. The
            // codes 0x7F to 0x9F are left out and end up as a question mark.
            out += static_cast<char>(c);
        } else if (auto it = kHigh.find(c); it != kHigh.end()) {
            out += it->second;
        } else {
            // A surrogate pair is one character.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
            out += '?';
        }
    }
    return out;
}

} // namespace qv
