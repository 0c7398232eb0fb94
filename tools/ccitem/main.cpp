// ccitemwrite: writes the sample creator item files under their installed names into a folder.
#include "tools/qcf/QcfCreatorItemFiles.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ccitemwrite <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // A failure is left in ec and not reported here; it surfaces at the stream check of the first
    // file.
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : qv::tools::SampleCreatorItemFiles()) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A stream that failed to open stays failed through write, so this one test covers the
        // open too. Files written before it remain.
        if (!out) {
            std::cerr << "cannot write " << (folder / name).string() << "\n";
            return 1;
        }
        std::cout << name << "\n";
    }
    return 0;
}
