#pragma once
// The states of a voice recording come from the speech subsystem.
#include "speech/RecordingMachineBase.h"
