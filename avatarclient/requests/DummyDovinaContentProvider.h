#pragma once
#include "avatarclient/requests/IDovinaContentProvider.h"

namespace qv {

// Knows no content; the system installs no other provider.
class DummyDovinaContentProvider final : public IDovinaContentProvider {
public:
    const IDovinaContent* FindContent(const std::string&) const override { return nullptr; }
};

} // namespace qv
