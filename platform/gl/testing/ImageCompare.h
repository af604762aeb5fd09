#pragma once
// Image comparison for drawing tests.  On a mismatch the actual image and a
// diff image (red where channels differ by more than the tolerance) are
// written under the build tree's test-output folder so a person can look.

#include <string>
#include <vector>

namespace platform::testing {

// Writes tightly packed RGBA8 as PNG; flipY turns GL's bottom-up rows upright.
bool writePng(const std::string& path, const unsigned char* rgba, int width, int height,
              bool flipY = false);

struct CompareResult {
    bool match = true;
    int maxDiff = 0;         // largest channel difference
    long mismatched = 0;     // pixels over the tolerance
    std::string actualPath;  // written only on mismatch
    std::string diffPath;
};

// Compares two RGBA8 images of the same size; `name` names the output files.
CompareResult compareRgba(const std::vector<unsigned char>& actual,
                          const std::vector<unsigned char>& expected, int width, int height,
                          int tolerance, const std::string& name);

// The folder test images go to (created on demand).
std::string testOutputDir();

// A fresh, empty folder <test output>/<area>/<running test>/<name>.  ctest
// runs tests as parallel processes, so each running test gets folders of its
// own and never empties another test's folder under it.
std::string scratchDir(const std::string& area, const std::string& name);

}  // namespace platform::testing
