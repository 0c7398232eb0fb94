#pragma once
// Lays out one instruction of a manuscript document as a block of the printable script. A block
// whose next position falls below the bottom margin overflows; the writer then moves it to a new
// page, or splits it across pages when it is taller than one.
#include "render/PDFScriptBlock.h"

#include "engine/Json.h"

#include <memory>
#include <string>

namespace qv {

class PDFInstructionFormatterBase {
public:
    static constexpr int PAGE_WIDTH = 612;  // US Letter, portrait
    static constexpr int PAGE_HEIGHT = 792;
    static constexpr int LEFT_MARGIN = PAGE_WIDTH * 10 / 100;
    static constexpr int TOP_LINE = PAGE_HEIGHT * 9 / 10;
    static constexpr int BOTTOM_MARGIN = 50;
    static constexpr int SPEAKER_INDENT = 50;
    static constexpr float TEXT_SIZE = 12.0f;
    static constexpr float TITLE_SIZE = 20.0f;
    static constexpr int MAX_CUE_LENGTH = 50;

    explicit PDFInstructionFormatterBase(engine::Json entry) : serializedEntry(std::move(entry)) {}
    virtual ~PDFInstructionFormatterBase() = default;

    // The formatter for the entry's "type", compared exactly; one that draws nothing for others.
    static std::unique_ptr<PDFInstructionFormatterBase> CreateFormatter(const engine::Json& entry);

    // The block from yOffset downwards; without "parameters" an empty block ending at yOffset.
    PDFScriptBlock FormatPDFInstruction(int xOffset, int yOffset) const;
    static bool CheckOverflow(int yOffset) { return yOffset < BOTTOM_MARGIN; }
    // The camera direction rows of a block at y; answers the position below them.
    static int AddCameraInformation(PDFScriptBlock& block, const engine::Json& parameters, int xOffset, int yOffset);

    const engine::Json serializedEntry;

protected:
    virtual int Format(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) const = 0;

    static void Write(PDFScriptBlock& block, int x, int y, std::string text);
    // The "text" of a named reference, or the fallback when it is missing or has none.
    static std::string ReferenceText(const engine::Json& parameters, const char* key, const std::string& fallback);
    // The text's cues as the subtitles would cut it over its estimated speaking time, one row each.
    static int WriteCues(PDFScriptBlock& block, const std::string& text, int x, int y);
    static std::string Upper(const std::string& text);
    static std::string Lower(const std::string& text);
    // A default shown in double quotation marks.
    static std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }
};

} // namespace qv
