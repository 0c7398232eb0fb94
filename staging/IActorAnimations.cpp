#include "staging/IActorAnimations.h"

namespace qv {
namespace {
IActorAnimations* current = nullptr;
} // namespace

IActorAnimations* IActorAnimations::Current() { return current; }

void IActorAnimations::Provide(IActorAnimations* animations) { current = animations; }

} // namespace qv
