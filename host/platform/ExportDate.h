#pragma once

namespace qv {

// Local time of a content file's export.
struct ExportDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
};

} // namespace qv
