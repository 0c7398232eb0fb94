#pragma once
// The states of a manuscript session; the numbers are stable.
namespace qv {

enum class ManuscriptState {
    OpenState = 0,
    CloseState = 1,
    EditState = 2,
    PlayState = 3,
    RecordingState = 4,
    RecordingCompleteState = 5,
    SaveRecordingState = 6,
    ExportState = 7,
    VoiceRecordState = 8,
    ImportAudioState = 9,
    ExportGIFState = 10,
    TerminalState = 11,
    UserTextureState = 12
};

// The enumerator's own name, e.g. "EditState".
const char* ManuscriptStateName(ManuscriptState state);

} // namespace qv
