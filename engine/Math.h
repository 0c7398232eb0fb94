#pragma once
// Every maths type at once.
#include "engine/Bounds.h"
#include "engine/Color.h"
#include "engine/Mathf.h"
#include "engine/Matrix4x4.h"
#include "engine/Plane.h"
#include "engine/Quaternion.h"
#include "engine/Ray.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"
