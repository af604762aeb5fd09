#pragma once
// The packages of the vision-models script, made once per test program in
// the test output folder, and the demo photo.  Failures (a missing model, a
// script error) are test failures, never skips.
#include <map>
#include <string>

#include <opencv2/core.hpp>

namespace visionmodels {

// The folder holding the packages and the converted networks; empty after a
// failure (reported with ADD_FAILURE).
const std::string& PackageDir();

// The model folder the script writes for an app's strModelDir (the folder
// "folder" of PackageDir()).
std::string ModelFolder();

// The bytes of a file of the package folder; empty when unreadable.
std::string ReadPackageFile(const std::string& name);

// The model entry `model` ("config", "weight") of a package opened with the
// key of `keyRow`; false (with a failure) when it cannot be read.
bool ExtractModel(const std::string& package, const std::string& keyRow, const std::string& model,
                  std::map<std::string, std::string>& entry);

// The demo photo in BGR, 512 x 512; empty after a failure.
const cv::Mat& AstronautBgr();

}  // namespace visionmodels
