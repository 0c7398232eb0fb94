#pragma once
// Records a transform's local pose (optionally resetting it) and puts it back when closed.
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

namespace qv {

class TransformStore {
public:
    TransformStore(engine::Transform* aTransform, bool resetTransform);
    TransformStore(const TransformStore&) = delete;
    TransformStore& operator=(const TransformStore&) = delete;
    virtual ~TransformStore();

    // Closing: once; a transform destroyed meanwhile is skipped.
    virtual void Dispose();

protected:
    bool closed_ = false;

private:
    engine::Ref<engine::Transform> m_Transform;
    engine::Vector3 originalPosition;
    engine::Quaternion originalRotation;
    engine::Vector3 originalScale;
};

} // namespace qv
