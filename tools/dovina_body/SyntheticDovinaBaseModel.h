#pragma once
// The synthetic body as the kit's built-in base model resources: the template description
// "DovinaBaseModel.json" (bones with their reference pose, the skinned body mesh with its weights,
// the UV meshes, the default textures and the humanoid rig), the materials "body", "eye" and
// "eyelash" of the folder "DovinaBaseModel/", its blend shapes and the body's KD tree. The same
// bytes every time.
#include <map>
#include <string>

namespace qv {

class SyntheticDovinaBaseModel {
public:
    // Shader names the materials use.
    static constexpr const char* kBodyShader = "Quorvane/QuorvaneMobile-Character-CG";
    static constexpr const char* kEyeShader = "Quorvane/QuorvaneMobile-SimpleTexture-CG";

    // Relative path (below the resources' "dovina" folder) to its contents.
    static std::map<std::string, std::string> Files();
};

} // namespace qv
