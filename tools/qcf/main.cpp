// qcfwrite: builds a ".qcf" container from a JSON description.
#include <fstream>
#include <iostream>

#include "tools/qcf/QcfWriter.h"

namespace {

// Printed whenever the argument count is wrong, which includes a lone --help.
constexpr const char* kUsage = R"(usage: qcfwrite <description.json> <output.qcf>

The description:
{
  "fileType": 2,                 header file type (number)
  "index": true,                 write the index chunk (default true)
  "blocks": [                    chunks in file order
    {"resourceType": "MESH", "records": [
       {"id": 7, "streamed": false, "metaDataType": 1,
        "metaData": "text" | {"hex": "0a0b"} | {"file": "path"} | {"json": {...}},
        "data": same forms}]},
       further byte forms: {"floats": [1.5, 0]} (float32), {"u32": [7]},
       {"fieldData": {"type": 0, "typeName": "Color", "assemblyType": 1, "arrayItem": false, "fieldName": "c"}},
       {"collectionData": {"typeName": "Transform", "assemblyType": 1, "count": 2, "itemIDs": [4, 5],
                           "fieldName": "targets"}},
       {"weightTables": [{"BoneName0": "hip", "Weight0": 1.0}]}  (length-prefixed tables)
    {"nodes": {"type": "ROOT", "id": 0, "name": "", "children": [ ... ]}},
    {"rawBlockType": 3, "payload": {"hex": ""}}
  ]
}
Names are resource kinds (OBJECT, MESH, ...) or numbers; file paths are relative to the description.
)";

} // namespace

// Returns 2 for wrong usage, 1 for a failure while reading, parsing or writing, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const engine::Json description = engine::Json::parse(in);
        // Made absolute first because a bare name such as "a.json" has an empty parent path; this
        // way it yields the working directory.
        const auto baseDir = std::filesystem::absolute(argv[1]).parent_path();
        // The output path is not resolved against baseDir, so a relative one counts from the
        // working directory. The description is fully converted before Save starts, so a bad one
        // leaves an existing output file alone.
        qv::tools::WriterFromJson(description, baseDir).Save(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "qcfwrite: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
