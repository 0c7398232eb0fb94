#pragma once
// The kind of a location of a scene, as the content records carry it.
#include "content/LocationDescription.h"
