#pragma once
// Holds the shader library (rendering's), published by the program before the host starts.

namespace qv {

class ShaderLibrary;

class ShaderService {
public:
    static ShaderLibrary* ShaderLibraryService();
    static void ProvideShaderLibraryService(ShaderLibrary* library);
};

} // namespace qv
