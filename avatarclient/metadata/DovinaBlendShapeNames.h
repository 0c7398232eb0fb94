#pragma once
// The kit's blend-shape names grouped into fixed tables, and names turned into values. Tables keep
// their order; sets have none. Main thread only.
#include "avatarclient/metadata/DovinaBlendShapes.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

class DovinaBlendShapeNames {
public:
    using Set = std::unordered_set<DovinaBlendShapes>;
    using Map = std::unordered_map<std::string, DovinaBlendShapes>;

    static const std::vector<DovinaBlendShapes>& FacialExpressions();   // 1 to 56
    static const Set& FacialExtraExpressions();                         // 189 to 208
    static const std::vector<DovinaBlendShapes>& BlendShapeCombos();    // 209 to 250
    static const std::vector<DovinaBlendShapes>& Deformations();        // 57 to 188
    // Holds the 56 facial expressions, not deformations, as the face's mesh data expects.
    static const Set& FacialDeformations();
    static const Set& AllDeformations();
    static const Set& EyeDeformations();   // 102 to 132
    static const Set& FaceDeformations();  // 57 to 85
    static const Set& NoseDeformations();  // 133 to 156
    static const Set& MouthDeformations(); // 157 to 188

    // The value of a short name (the member name lower-cased entirely, matched exactly); Unknown
    // for any other text.
    static DovinaBlendShapes Parse(std::string_view shortName);
    // Camel form to value for the 56 facial expressions, built once.
    static const Map& FacialExpressionsMap();
    static Map CreateMap(const std::vector<DovinaBlendShapes>& values);

    // jawOpen for JawOpen.
    static std::string CamelName(DovinaBlendShapes shape);
    // "dovina.jawOpen".
    static std::string MeshName(DovinaBlendShapes shape);
    // jawopen.
    static std::string ShortName(DovinaBlendShapes shape);

    DovinaBlendShapeNames();
    Set AllBlendShapeCombos;
};

} // namespace qv
