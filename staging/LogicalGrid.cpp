/*
 * Enters the grid component and its one serialized field into the shared type registry, unless the
 * type is already there.
 */
#include "staging/LogicalGrid.h"

#include "contentfile/TypeRegistry.h"

#include <typeindex>

namespace qv {

void LogicalGrid::RegisterType() {
    TypeRegistry& registry = TypeRegistry::Shared();
    if (registry.FindByType(std::type_index(typeid(LogicalGrid)))) return;
    registry.Component<LogicalGrid>(SerializedAssemblyType::CURRENT, "LogicalGrid").Field("clusters", &LogicalGrid::clusters);
}

} // namespace qv
