/*
 * Forwards each getter to the wrapped location, which must not be null; sharing its ownership
 * keeps the returned references valid while the option lives.
 */
#include "staging/SceneLocationOption.h"

#include "content/LocationContent.h"

namespace qv {

SceneLocationOption::SceneLocationOption(std::shared_ptr<const LocationContent> location_) : location(std::move(location_)) {}

const std::string& SceneLocationOption::ID() const { return location->ID; }

const std::string& SceneLocationOption::Name() const { return location->Name; }

qv::LocationDescription SceneLocationOption::LocationBehaviour() const { return location->LocationBehaviour; }

} // namespace qv
