#pragma once
// Steps the asset kit's routines once per frame; the program keeps one on an object of its own.
#include "engine/Component.h"

namespace qv {

class DovinaAssetPump : public engine::Component {
public:
    void Update() override;
    // A pump is running in some scene.
    static bool Installed();
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace qv
