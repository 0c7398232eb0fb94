// Swing-bone rates from a bone name: any name gives finite rates or says it holds no "_physics";
// rates written back after "_physics_" parse to the same values; a lone part parses as it would
// inside a name.
#include "fuzz/FuzzSupport.h"

#include "avatar/motion/SwingBoneNode.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

std::string Format(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 4096});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    qv::SwingBoneNode::Values values;
    const bool physics = qv::SwingBoneNode::ParseValues(name, values);
    qvfuzz::Check(physics == (name.find("_physics") != std::string_view::npos), "a name was taken for what it is not");
    if (!physics) return 0;
    qvfuzz::Check(std::isfinite(values.drag) && std::isfinite(values.angelDrag) && std::isfinite(values.restoreDrag),
                  "a rate is not a finite number");
    const std::string again = "bone_physics_" + Format(values.drag) + "_" + Format(values.angelDrag) + "_" + Format(values.restoreDrag);
    qv::SwingBoneNode::Values back;
    qvfuzz::Check(qv::SwingBoneNode::ParseValues(again, back), "the written name lost its marker");
    qvfuzz::Check(back == values, "rates written back parse to other values");
    float lone = 0.0f;
    if (qv::SwingBoneNode::ParseFloat(name, lone)) qvfuzz::Check(std::isfinite(lone), "a lone part parsed to a non-finite number");
    return 0;
}
