#pragma once
// The synthetic body as the kit's built-in resources: the template description
// "dovina/DovinaBaseModel.json" (bones with their reference pose, the skinned body mesh with its weights,
// the UV meshes, the default textures and the humanoid rig), the materials "body", "eye" and
// "eyelash" of the folder "dovina/DovinaBaseModel/", its blend shapes, the body's KD tree and the
// internal archive "dovina_streamingassets/DOVINA-INTERNAL". The same bytes every time.
#include <map>
#include <string>

namespace qv {

class SyntheticDovinaBaseModel {
public:
    // Shader names the materials use.
    static constexpr const char* kBodyShader = "Quorvane/QuorvaneMobile-Character-CG";
    static constexpr const char* kEyeShader = "Quorvane/QuorvaneMobile-SimpleTexture-CG";

    // Path relative to the resources folder, to its contents.
    static std::map<std::string, std::string> Files();
};

} // namespace qv
