/*
 * Each frame's Update steps the shared routine runner, while a process-wide count of enabled
 * pumps, kept by OnEnable and OnDisable, answers Installed.
 */
#include "avatarclient/requests/DovinaAssetPump.h"

#include "avatarclient/requests/DovinaRoutineRunner.h"

namespace qv {
namespace {
int& Pumps() {
    static int count = 0;
    return count;
}
} // namespace

void DovinaAssetPump::Update() { DovinaRoutineRunner::Tick(); }

bool DovinaAssetPump::Installed() { return Pumps() > 0; }

void DovinaAssetPump::OnEnable() { ++Pumps(); }

void DovinaAssetPump::OnDisable() { --Pumps(); }

} // namespace qv
