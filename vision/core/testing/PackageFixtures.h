#pragma once
// Model packages for tests, written with the package writer.

#include <string>

#include "tools/vpack/PackageWriter.h"

namespace vorpa {
namespace testing {

// Two models ("det" with a 256-bit and "kp" with a 128-bit model key, each
// with a config text and weight bytes), two float and two int settings,
// reproducible (seeded).
vpack::PackageSpec twoModelSpec(const std::string& tag = "v3");

// The package bytes of `spec` for a key-table row; empty when writing fails
// (the test then fails on the empty package).
std::string packageBytes(const vpack::PackageSpec& spec, const std::string& keyRow);

// Writes bytes into a file under the test output folder; returns its path.
std::string writeTestFile(const std::string& name, const std::string& bytes);

}  // namespace testing
}  // namespace vorpa
