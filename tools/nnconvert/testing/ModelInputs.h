#pragma once
// Test helpers for runs of real models: where scripts/setup-deps keeps the
// downloaded models and the demo photo, and a photo turned into a model's
// input (RGB, resized, values mapped into the model's range).
#include <string>
#include <vector>

namespace nnconvert::testing {

// $CALV_CACHE_DIR, or ~/.cache/calvorine.
std::string CalvCacheDir();
// <cache>/models/<file>.
std::string CachedModelPath(const std::string& file);
// <cache>/photos/astronaut.png.
std::string DemoPhotoPath();

// The image at path as width x height x 3 floats in RGB order (NHWC), each
// 8-bit value v mapped to lo + (hi - lo) * v / 255; area resampling when
// shrinking, bilinear when enlarging.  False (with a message) when the file
// cannot be read.
bool PhotoToModelInput(const std::string& path, int width, int height, float lo, float hi, std::vector<float>& out,
                       std::string* error = nullptr);

}  // namespace nnconvert::testing
