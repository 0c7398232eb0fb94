/*
 * Turns one serialized manuscript entry into rows of the printable script. CreateFormatter picks
 * the subclass, FormatPDFInstruction checks the entry and calls that subclass's Format, and Format
 * adds its rows through the shared helpers. The position is threaded through these calls:
 * AddCameraInformation and WriteCues take a y and answer the next free one, and the last value
 * becomes the block's next. Since y grows upwards, moving down the page means subtracting.
 */
#include "render/PDFInstructionFormatterBase.h"

#include "render/PDFActionInstructionFormatter.h"
#include "render/PDFDialogueInstructionFormatter.h"
#include "render/PDFMusicInstructionFormatter.h"
#include "render/PDFNoopFormatter.h"
#include "render/PDFSceneInstructionFormatter.h"
#include "render/PDFSoundInstructionFormatter.h"
#include "render/PDFTextplateInstructionFormatter.h"

#include "manuscript/SubtitleParser.h"
#include "manuscript/Utf16Text.h"
#include "speech/RecordingMachineBase.h"
#include "speech/TextAnalysisTools.h"

namespace qv {

std::unique_ptr<PDFInstructionFormatterBase> PDFInstructionFormatterBase::CreateFormatter(const engine::Json& entry) {
    // A missing or non-text type leaves kind empty, which falls through to the formatter that
    // draws nothing, so the caller gets a formatter for any entry. The "effect" entries share the
    // dialogue layout.
    const engine::Json* type = entry.is_object() && entry.contains("type") ? &entry["type"] : nullptr;
    const std::string kind = type && type->is_string() ? type->get<std::string>() : std::string();
    if (kind == "scene") return std::make_unique<PDFSceneInstructionFormatter>(entry);
    if (kind == "dialogue" || kind == "effect") return std::make_unique<PDFDialogueInstructionFormatter>(entry);
    if (kind == "action") return std::make_unique<PDFActionInstructionFormatter>(entry);
    if (kind == "music") return std::make_unique<PDFMusicInstructionFormatter>(entry);
    if (kind == "sound") return std::make_unique<PDFSoundInstructionFormatter>(entry);
    if (kind == "textPlate") return std::make_unique<PDFTextplateInstructionFormatter>(entry);
    return std::make_unique<PDFNoopFormatter>(entry);
}

PDFScriptBlock PDFInstructionFormatterBase::FormatPDFInstruction(int xOffset, int yOffset) const {
    PDFScriptBlock block;
    // Set before the checks, so a malformed entry yields an empty block that takes no space.
    block.next = yOffset;
    if (!serializedEntry.is_object() || !serializedEntry.contains("parameters")) return block;
    const engine::Json& parameters = serializedEntry["parameters"];
    if (!parameters.is_object()) return block;
    block.next = Format(block, parameters, xOffset, yOffset);
    return block;
}

// With y at 700, a camera with position and target writes rows at 700 and 685 and answers 665. One
// with only a type writes a row at 700 and answers 680. With neither, nothing is written and 700
// comes back.
int PDFInstructionFormatterBase::AddCameraInformation(PDFScriptBlock& block, const engine::Json& parameters, int x, int y) {
    if (!parameters.contains("camera") || !parameters["camera"].is_object()) return y;
    const engine::Json& camera = parameters["camera"];
    const auto name = [](const engine::Json& item) {
        return item.is_object() && item.contains("name") && item["name"].is_string() ? item["name"].get<std::string>()
                                                                                     : std::string();
    };
    const bool hasType = camera.contains("type") && !camera["type"].is_null();
    // A type that is no object, or none beside a position and a target, is the default camera.
    const std::string type = hasType && camera["type"].is_object() ? name(camera["type"]) : "default";
    // Position and target count only together; with one of them missing, the camera gets the type
    // row alone, or no row without a type.
    const bool placed = camera.contains("position") && !camera["position"].is_null() && camera.contains("target") &&
                        !camera["target"].is_null();
    if (placed) {
        Write(block, x, y, "CAMERA is " + type + " at " + name(camera["position"]));
        Write(block, x, y - 15, "looking at " + name(camera["target"]));
        return y - 35;
    }
    if (hasType) {
        Write(block, x, y, "CAMERA is " + type);
        return y - 20;
    }
    return y;
}

void PDFInstructionFormatterBase::Write(PDFScriptBlock& block, int x, int y, std::string text) {
    block.rows.push_back({x, y, TEXT_SIZE, std::move(text)});
}

std::string PDFInstructionFormatterBase::ReferenceText(const engine::Json& parameters, const char* key,
                                                       const std::string& fallback) {
    if (!parameters.contains(key)) return fallback;
    const engine::Json& reference = parameters[key];
    if (!reference.is_object() || !reference.contains("text") || !reference["text"].is_string()) return fallback;
    return reference["text"].get<std::string>();
}

int PDFInstructionFormatterBase::WriteCues(PDFScriptBlock& block, const std::string& text, int x, int y) {
    // The speaking time is estimated from the UTF-16 form plus the recording padding, while the
    // parser itself gets the UTF-8 text.
    const float seconds = TextAnalysisTools::EstimateTextLength(Utf16Text::FromUtf8(text), RecordingMachineBase::SYLLABLES_PER_MINUTE) +
                          RecordingMachineBase::RECORD_PADDING;
    SubtitleParser parser(text, seconds, MAX_CUE_LENGTH);
    parser.Parse();
    // Three cues from y 680 land at 680, 665 and 650, and 635 is answered; no cues give y back
    // unchanged.
    for (const SubtitlePacket& cue : parser.GetPackets()) {
        Write(block, x, y, cue.subtitle);
        y -= 15;
    }
    return y;
}

std::string PDFInstructionFormatterBase::Upper(const std::string& text) {
    // Case is changed one UTF-16 unit at a time, so the number of units stays the same.
    std::u16string units = Utf16Text::FromUtf8(text);
    for (char16_t& c : units) c = TextAnalysisTools::ToUpperInvariant(c);
    return Utf16Text::ToUtf8(units);
}

std::string PDFInstructionFormatterBase::Lower(const std::string& text) {
    std::u16string units = Utf16Text::FromUtf8(text);
    for (char16_t& c : units) c = TextAnalysisTools::ToLowerInvariant(c);
    return Utf16Text::ToUtf8(units);
}

} // namespace qv
