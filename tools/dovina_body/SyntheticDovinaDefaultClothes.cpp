#include "tools/dovina_body/SyntheticDovinaDefaultClothes.h"

#include "tools/dovina_body/SyntheticDovinaBottom.h"
#include "tools/dovina_body/SyntheticDovinaTop.h"

namespace qv {

std::map<std::string, std::string> SyntheticDovinaDefaultClothes::Files() {
    // Plain colours that no demo outfit uses, so a default piece is told apart in a picture.
    const auto top = SyntheticDovinaTop::Bundle("TOP_00", engine::Color(0.86f, 0.84f, 0.78f, 1.0f));
    const auto bottom = SyntheticDovinaBottom::Bundle("BTM_00", engine::Color(0.22f, 0.24f, 0.27f, 1.0f));
    return {{"dovina/TOP_00.bytes", std::string(top.begin(), top.end())}, {"dovina/BTM_00.bytes", std::string(bottom.begin(), bottom.end())}};
}

} // namespace qv
