#pragma once
// One instruction's rows on the printable script, laid out from a top position downwards, and the
// position below it where the next block starts. Positions are PDF points, y growing upwards.
#include <string>
#include <vector>

namespace qv {

struct PDFScriptBlock {
    struct Row {
        int x = 0;
        int y = 0;
        float size = 12.0f;
        std::string text;  // UTF-8
    };
    std::vector<Row> rows;
    int next = 0;
};

} // namespace qv
