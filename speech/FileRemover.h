#pragma once
// Removes finished intermediate files of the speech job. The name goes at once; freeing the pages
// of a file just written (a good part of a millisecond for a line's audio) happens later on a kept
// thread, which holds the last descriptor of the file and closes it.
#include <string>

namespace qv {

class FileRemover {
public:
    // True when a file was there and its name is gone.
    static bool Remove(const std::string& path);
};

} // namespace qv
