/*
 * Decodes a record's payload as consecutive little-endian floats, with an empty list when there is
 * no data.
 */
#include "contentfile/NodeMetadata.h"

#include "contentfile/NodeBytes.h"

namespace qv::nodemeta {

std::vector<float> Floats(const AssetResource& record) {
    std::vector<float> out;
    const auto& data = record.GetResourceData();
    if (!data) return out;
    out.reserve(data->size() / 4);
    // A tail of 1 to 3 bytes is dropped: 10 bytes give the floats at 0 and 4.
    for (std::size_t at = 0; at + 4 <= data->size(); at += 4) out.push_back(nodebytes::F32(*data, at));
    return out;
}

} // namespace qv::nodemeta
