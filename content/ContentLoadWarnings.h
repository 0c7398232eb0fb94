#pragma once
// What content the open manuscript needs could not be loaded (an avatar given up, say): logged as
// an error and handed to the listener the manuscript controller installs, which tells the page.
// The rest of the manuscript goes on loading. Main thread only.
#include <functional>
#include <string>

namespace qv {

class ContentLoadWarnings {
public:
    using Listener = std::function<void(const std::string& message)>;

    // One listener; an empty one removes it.
    static void SetListener(Listener listener);
    static bool HasListener();
    static void Report(const std::string& message);
};

} // namespace qv
