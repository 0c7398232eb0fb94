#pragma once
// What a cloud voice asks the service to synthesize.
#include <string>

namespace qv {

struct RequestOptions {
    std::string format;
    std::string sampleRate;
};

} // namespace qv
