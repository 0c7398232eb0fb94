/*
 * Converts a weight table between bone names and the engine's bone indices. IndexOf turns a name
 * into an index for GenerateBoneWeight, and NameAt turns an index into an object name for
 * SetBoneWeight. Both throw std::out_of_range instead of falling back to some default bone.
 */
#include <stdexcept>

#include "contentfile/SerializedTypes.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace qv {
namespace {

// The slot number serves the message for an absent name; an unknown name is quoted instead.
int IndexOf(const std::map<std::string, int, std::less<>>& boneIndexes, const std::optional<std::string>& name, int slot) {
    if (!name) throw std::out_of_range("weight table names no bone " + std::to_string(slot));
    auto it = boneIndexes.find(*name);
    if (it == boneIndexes.end()) throw std::out_of_range("weight table names the unknown bone \"" + *name + "\"");
    return it->second;
}

std::string NameAt(const std::vector<engine::Transform*>& bones, int index) {
    // With four bones the indices 0 to 3 pass, while -1 and 4 throw.
    if (index < 0 || static_cast<std::size_t>(index) >= bones.size()) {
        throw std::out_of_range("bone index " + std::to_string(index) + " outside the " + std::to_string(bones.size()) +
                                " bones");
    }
    if (!bones[static_cast<std::size_t>(index)]) throw std::out_of_range("bone " + std::to_string(index) + " is missing");
    return bones[static_cast<std::size_t>(index)]->GetObject().Name();
}

} // namespace

// All four slots must name a known bone, even a slot whose weight is 0.
engine::BoneWeight WeightTable::GenerateBoneWeight(const std::map<std::string, int, std::less<>>& boneIndexes) const {
    engine::BoneWeight w;
    w.boneIndex0 = IndexOf(boneIndexes, BoneName0, 0);
    w.boneIndex1 = IndexOf(boneIndexes, BoneName1, 1);
    w.boneIndex2 = IndexOf(boneIndexes, BoneName2, 2);
    w.boneIndex3 = IndexOf(boneIndexes, BoneName3, 3);
    w.weight0 = Weight0;
    w.weight1 = Weight1;
    w.weight2 = Weight2;
    w.weight3 = Weight3;
    return w;
}

void WeightTable::SetBoneWeight(const engine::BoneWeight& boneWeight, const std::vector<engine::Transform*>& bones) {
    // All four first, so a bad index leaves the table as it was.
    std::string n0 = NameAt(bones, boneWeight.boneIndex0), n1 = NameAt(bones, boneWeight.boneIndex1),
                n2 = NameAt(bones, boneWeight.boneIndex2), n3 = NameAt(bones, boneWeight.boneIndex3);
    // From here on the names are only moved and the floats copied, so the update runs through to
    // its end.
    BoneName0 = std::move(n0);
    BoneName1 = std::move(n1);
    BoneName2 = std::move(n2);
    BoneName3 = std::move(n3);
    Weight0 = boneWeight.weight0;
    Weight1 = boneWeight.weight1;
    Weight2 = boneWeight.weight2;
    Weight3 = boneWeight.weight3;
}

} // namespace qv
