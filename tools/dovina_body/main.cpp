// Writes the synthetic avatar body's files into a folder: blendshapes.bin (the kit's blend-shape
// format), body_kdtree.bytes (its vertex KD tree), extravalue.bin (a garment's extra values) and
// bones.txt (name and parent per line). With --resources, writes instead the kit's built-in
// resources into the resources folder (the base model and the default clothes in dovina/, the
// internal archive in dovina_streamingassets/).
#include "tools/dovina_body/SyntheticDovinaBaseModel.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "tools/dovina_body/SyntheticDovinaDefaultClothes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--resources") {
        const std::filesystem::path folder = argv[2];
        auto files = qv::SyntheticDovinaBaseModel::Files();
        files.merge(qv::SyntheticDovinaDefaultClothes::Files());
        for (const auto& [name, contents] : files) {
            std::filesystem::create_directories((folder / name).parent_path());
            std::ofstream out(folder / name, std::ios::binary);
            out << contents;
            if (!out) return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: dovinabody <folder> | dovinabody --resources <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const auto body = qv::SyntheticDovinaBody::Make();
    auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    std::ofstream bones(folder / "bones.txt");
    for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
        const int parent = body.boneParents[i];
        bones << body.boneNames[i] << ' ' << (parent < 0 ? std::string("-") : body.boneNames[static_cast<std::size_t>(parent)]) << '\n';
    }
    return write("blendshapes.bin", body.blendShapeBytes) && write("extravalue.bin", body.extraValuePayload) && write("body_kdtree.bytes", body.kdTreeBytes) && bones ? 0 : 1;
}
