/*
 * Entering this state sets the error status, then calls DeleteTempWave.
 */
#include "speech/InvalidRecordingMachine.h"

namespace qv {

void InvalidRecordingMachine::EnterState() {
    RecordingStatus = qv::RecordingStatus::Error;
    DeleteTempWave();
}

} // namespace qv
