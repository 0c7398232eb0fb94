// builtincontent: writes the built-in content into a packed-assets folder (the index is written
// afterwards by tools/assets_index).
#include <iostream>

#include "tools/builtin_content/BuiltinContent.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: builtincontent <packed-assets folder>\n";
        return 2;
    }
    try {
        qv::tools::BuiltinContent::Write(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "builtincontent: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
