#pragma once
// The GL side of the GLES 2 and GLES 3 programs: compiling, linking, location
// caches.  The two versions differ only in their log texts, given as a
// GLProgramFlavor.  GL thread only.

#include <map>
#include <string>

namespace VRC {

class Shader;

struct GLProgramFlavor {
    const char* className;  // "ProgramGLES20" / "ProgramGLES30"
    bool gles3;
    int missingLocationLevel;  // log level of a name the program lacks
};

namespace glprogram {

// The GL shader name, or 0 when compiling failed (the compiler log is logged).
unsigned int compileShader(unsigned int type, const char* text);
// The linked GL program name, or 0 (every GL object made on the way is deleted).
unsigned int buildProgram(const GLProgramFlavor& flavor, const Shader* vertex,
                          const Shader* fragment);
// Cached location lookup; a missing name is logged once per build.
int location(const GLProgramFlavor& flavor, bool uniform, std::map<std::string, int>& cache,
             unsigned int programId, const std::string& name);
void deleteProgram(unsigned int& programId);

}  // namespace glprogram
}  // namespace VRC
