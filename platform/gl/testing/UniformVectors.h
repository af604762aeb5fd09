#pragma once
// Uniform vectors a GL program's stages declare, counted the way a program
// must be counted to fit every GLES 2 device: one vector per scalar, vector or
// array element, matrices by columns, samplers included, no packing assumed.
// The active uniforms come from glGetActiveUniform; each is charged to every
// stage whose source declares it.

#include <string>
#include <vector>

namespace platform::testing {

struct StageVectors {
    unsigned program = 0;
    int vertex = 0;
    int fragment = 0;
};

// The counts of one linked program (its shaders are read back from GL).
StageVectors uniformVectors(unsigned program);
// The counts of every live program of the current context.
std::vector<StageVectors> liveProgramUniformVectors(unsigned maxName = 4096);

}  // namespace platform::testing
