#pragma once
// The face package's "mean" entry, shared by the model folder tool
// (facemean) and the tests' face packages.
#include <string>
#include <vector>

namespace visionmodels {

// The mean-face entry's bytes: the 106-point face (212 values, a 256-pixel
// frame) as the base and part-face tables; the refinement tables, which the
// base landmark flags never read, are zero.
std::string MeanFaceEntry(const std::vector<float>& meanFace);

// Reads the "base" list of a mean-face file (tools/facemap's
// face_mean.json); false with a message in `error`.
bool ReadMeanFace(const std::string& path, std::vector<float>& meanFace, std::string& error);

}  // namespace visionmodels
