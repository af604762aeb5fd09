#pragma once
// Common base of the body and leg filters: both draw one full-frame pass
// whose fragment stage a package may replace with its own file.

#include <string>

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VQE {

class BodyShaderFilter : public VQEImageProcessFilter {
protected:
    // Builds the pass from the package's shader file when it has one and it
    // compiles; otherwise from `builtInFragment`.  `name` tags the program
    // (package shaders get their own program, since programs are shared by
    // name) and the log line.
    void initializeShader(const char* name, const std::string& packageShader, const char* builtInFragment);
};

}  // namespace VQE
