/*
 * Sorts blend shapes into groups by their enum numbers and converts between shapes and names. The
 * groups are number ranges, so they hold only while the enum keeps its order: a shape inserted in
 * the middle would shift every range after it. Tables and sets are built on first use and then
 * shared by reference. All spellings derive from DovinaBlendShapeMemberName; Parse reverses
 * ShortName, and CreateMap builds the reverse of CamelName.
 */
#include "avatarclient/metadata/DovinaBlendShapeNames.h"

#include "avatarclient/helpers/StringUtils.h"

namespace qv {

namespace {

// Both ends are included, so Range(1, 56) gives 56 shapes; a last below first gives none.
std::vector<DovinaBlendShapes> Range(int first, int last) {
    std::vector<DovinaBlendShapes> out;
    for (int v = first; v <= last; ++v) out.push_back(static_cast<DovinaBlendShapes>(v));
    return out;
}

DovinaBlendShapeNames::Set RangeSet(int first, int last) {
    auto values = Range(first, last);
    return {values.begin(), values.end()};
}

} // namespace

const std::vector<DovinaBlendShapes>& DovinaBlendShapeNames::FacialExpressions() {
    static const auto table = Range(1, 56);
    return table;
}
const DovinaBlendShapeNames::Set& DovinaBlendShapeNames::FacialExtraExpressions() {
    static const auto set = RangeSet(189, 208);
    return set;
}
const std::vector<DovinaBlendShapes>& DovinaBlendShapeNames::BlendShapeCombos() {
    static const auto table = Range(209, 250);
    return table;
}
const std::vector<DovinaBlendShapes>& DovinaBlendShapeNames::Deformations() {
    // These 132 shapes contain the face, eye, nose and mouth sets below; 86 to 101 are in none of
    // those four.
    static const auto table = Range(57, 188);
    return table;
}
const DovinaBlendShapeNames::Set& DovinaBlendShapeNames::FacialDeformations() {
    // The 56 shapes of FacialExpressions as a set, so it shares no member with AllDeformations.
    static const Set set(FacialExpressions().begin(), FacialExpressions().end());
    return set;
}
const DovinaBlendShapeNames::Set& DovinaBlendShapeNames::AllDeformations() {
    static const Set set(Deformations().begin(), Deformations().end());
    return set;
}
const DovinaBlendShapeNames::Set& DovinaBlendShapeNames::EyeDeformations() {
    static const auto set = RangeSet(102, 132);
    return set;
}
const DovinaBlendShapeNames::Set& DovinaBlendShapeNames::FaceDeformations() {
    static const auto set = RangeSet(57, 85);
    return set;
}
const DovinaBlendShapeNames::Set& DovinaBlendShapeNames::NoseDeformations() {
    static const auto set = RangeSet(133, 156);
    return set;
}
const DovinaBlendShapeNames::Set& DovinaBlendShapeNames::MouthDeformations() {
    static const auto set = RangeSet(157, 188);
    return set;
}

DovinaBlendShapes DovinaBlendShapeNames::Parse(std::string_view shortName) {
    static const Map byShortName = [] {
        Map map;
        for (std::size_t i = 0; i < kDovinaBlendShapeCount; ++i) {
            const auto shape = static_cast<DovinaBlendShapes>(i);
            // emplace keeps the first shape when two short names coincide, while the assignment in
            // CreateMap keeps the last.
            map.emplace(ShortName(shape), shape);
        }
        return map;
    }();
    // The argument is looked up as given; it is not lower-cased here as the keys are.
    auto it = byShortName.find(std::string(shortName));
    return it == byShortName.end() ? DovinaBlendShapes::Unknown : it->second;
}

const DovinaBlendShapeNames::Map& DovinaBlendShapeNames::FacialExpressionsMap() {
    static const Map map = CreateMap(FacialExpressions());
    return map;
}

DovinaBlendShapeNames::Map DovinaBlendShapeNames::CreateMap(const std::vector<DovinaBlendShapes>& values) {
    Map map;
    for (auto value : values) map[CamelName(value)] = value;
    return map;
}

// A member spelled "JawOpen" would give "jawOpen" here, "dovina.jawOpen" from MeshName and
// "jawopen" from ShortName.
std::string DovinaBlendShapeNames::CamelName(DovinaBlendShapes shape) {
    std::string name(DovinaBlendShapeMemberName(shape));
    if (!name.empty()) name[0] = StringUtils::ToLower(name[0]);
    return name;
}

std::string DovinaBlendShapeNames::MeshName(DovinaBlendShapes shape) { return "dovina." + CamelName(shape); }

std::string DovinaBlendShapeNames::ShortName(DovinaBlendShapes shape) {
    return StringUtils::ToLowerFast(DovinaBlendShapeMemberName(shape));
}

// Fills the instance's member from the shared combo table, shapes 209 to 250.
DovinaBlendShapeNames::DovinaBlendShapeNames() : AllBlendShapeCombos(BlendShapeCombos().begin(), BlendShapeCombos().end()) {}

} // namespace qv
