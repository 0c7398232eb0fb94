/*
 * Stores the idle command factory; a later Provide replaces the earlier pointer without deleting
 * it.
 */
#include "staging/IIdleCommandFactory.h"

namespace qv {
namespace {
IIdleCommandFactory* current = nullptr;
} // namespace

IIdleCommandFactory* IIdleCommandFactory::Current() { return current; }

void IIdleCommandFactory::Provide(IIdleCommandFactory* factory) { current = factory; }

} // namespace qv
