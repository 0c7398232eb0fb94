#pragma once
// What moves a manuscript session from one state to the next; the numbers are stable.
namespace qv {

enum class ManuscriptAction {
    Open = 0,
    Close = 1,
    Terminal = 2,
    Edit = 3,
    Play = 4,
    Stop = 5,
    BeginExport = 6,
    CancelExport = 7,
    StartRecording = 8,
    CancelRecording = 9,
    RecordingCompleted = 10,
    SaveRecording = 11,
    SaveCompleted = 12,
    VoiceRecording = 13,
    ImportAudio = 14,
    ExportGIF = 15,
    SelectUserTexture = 16
};

// The enumerator's own name, e.g. "Play".
const char* ManuscriptActionName(ManuscriptAction action);

} // namespace qv
