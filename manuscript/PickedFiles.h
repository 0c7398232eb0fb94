#pragma once
// A file chosen in a picker that the program itself wrote into its temporary cache folder (the
// page's picker uploads the chosen file there): it is the program's own copy, removed once its
// import is done or refused. A file chosen anywhere else is the user's and stays.
#include <string>

namespace qv {

class PickedFiles {
public:
    // Removes the file and the folder it was put in when both lie inside the temporary cache
    // folder; anything else is left alone. Never throws.
    static void Release(const std::string& path);
};

} // namespace qv
