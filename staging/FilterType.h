#pragma once
// The image filter ids of an instruction's "filter" "id".
namespace qv {

enum class FilterType : int {
    None = 0,
    Default = 1,
    BlackAndWhite = 2,
    Sepia = 3,
    Blur = 4,
    Bloom = 5,
    Seventies = 6,
    Vignette = 7,
};

} // namespace qv
