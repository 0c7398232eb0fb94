/*
 * Looks the builder up afresh on each call, so none is kept between calls.
 */
#include "animation/actors/testscenes/RigTester.h"

#include "engine/Object.h"
#include "engine/RigBuilder.h"

namespace qv {

bool RigTester::Rebuild() {
    auto* builder = GetComponent<engine::RigBuilder>();
    return builder && builder->Build();
}

} // namespace qv
