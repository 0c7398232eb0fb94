#pragma once
// Holds the shader library, published by the host when it is created.
#include "host/ShaderLibrary.h"

namespace qv {

class ShaderService {
public:
    static ShaderLibrary* ShaderLibraryService();
    static void ProvideShaderLibraryService(ShaderLibrary* library);
};

} // namespace qv
