// archivewrite OUT [--primary NAME] NAME=TYPE:FILE...   writes an asset archive of the given files,
//                                      with a trailer naming its primary asset when asked;
// archivewrite --list ARCHIVE          lists an archive's assets (name, type, size);
// archivewrite --golden-object OUT     writes the object format's fixture.
#include "tools/archive/ArchiveObjectWriter.h"
#include "tools/archive/AssetArchiveWriter.h"

#include "engine/AssetArchive.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Exit code 2 marks a wrong command line, while failures during the work give 1.
int Usage() {
    std::fprintf(stderr, "usage: archivewrite OUT [--primary NAME] NAME=TYPE:FILE...\n       archivewrite --list ARCHIVE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Each form needs at least two arguments, so argv[1] and argv[2] exist below.
    if (argc < 3) return Usage();
    try {
        const std::string first = argv[1];
        if (first == "--list") {
            auto archive = engine::AssetArchive::LoadFromFile(argv[2]);
            for (const std::string& name : archive->GetAllAssetNames()) {
                const engine::ArchiveAsset* a = archive->FindAsset(name);
                std::printf("%s\t%s\t%zu\n", a->name.c_str(), a->type.c_str(), a->bytes.size());
            }
            return 0;
        }
        if (first == "--golden-object") {
            const auto bytes = qv::tools::ArchiveObjectWriter::GoldenObject();
            std::FILE* out = std::fopen(argv[2], "wb");
            if (!out) return 1;
            const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            // fclose comes first in the condition so that the file is closed even after a short
            // write. Its result counts too, because buffered bytes may reach the disk only then.
            return std::fclose(out) == 0 && ok ? 0 : 1;
        }
        qv::tools::AssetArchiveWriter writer;
        for (int i = 2; i < argc; ++i) {
            const std::string spec = argv[i];
            if (spec == "--primary") {
                // The option may stand anywhere among the assets, and the last one given wins.
                if (++i >= argc) return Usage();
                writer.SetPrimaryAsset(argv[i]);
                continue;
            }
            const auto eq = spec.find('=');
            // Splits at the first '=' and then at the first ':' after it, so the file part may
            // hold more of either: "a.png=png:C:/x.png" gives the name a.png, the type png and the
            // file C:/x.png.
            const auto colon = eq == std::string::npos ? std::string::npos : spec.find(':', eq + 1);
            if (eq == std::string::npos || colon == std::string::npos) return Usage();
            writer.AddFile(spec.substr(0, eq), spec.substr(eq + 1, colon - eq - 1), spec.substr(colon + 1));
        }
        // Reached only when every argument was accepted and every file read, so a mistake in a
        // later one leaves OUT untouched.
        writer.Save(first);
        return 0;
    } catch (const std::exception& e) {
        // Repeated names, unreadable files and failed writes all arrive here as exceptions.
        std::fprintf(stderr, "archivewrite: %s\n", e.what());
        return 1;
    }
}
