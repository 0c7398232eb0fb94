// qcdwrite: writes a custom character's data file from the built-in actors' shapes.
#include "tools/qcd/CustomCharacterWriter.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: qcdwrite <output.qcd> [name] [--template-only]\n";
        return 2;
    }
    qv::tools::CustomCharacterSpec spec;
    if (argc > 2) spec.name = argv[2];
    // The flag is recognised only in third place, after a name.
    if (argc > 3 && std::string(argv[3]) == "--template-only") spec.baked = false;
    // The bytes are complete before the output is opened with trunc, so if building throws, an
    // existing file stays as it was.
    const std::vector<std::uint8_t> bytes = qv::tools::CustomCharacterFile(spec);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also shows here, since writing to a failed stream does nothing and leaves it
    // failed.
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
