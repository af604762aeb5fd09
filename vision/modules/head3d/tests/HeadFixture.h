#pragma once
// Synthetic head and fitting model bytes built once per test program, and a
// model object loaded from them.

#include <memory>
#include <vector>

#include "vision/modules/head3d/src/HeadModel.h"
#include "vision/modules/head3d/testing/SyntheticHeadModel.h"

namespace vorpa {
namespace module {
namespace head3d {
namespace testing {

const SyntheticHeadShape& headShape();
const SyntheticFitting& fitting62();
const std::vector<char>& headBytes();
const std::vector<char>& fittingBytes();
// A model with both files loaded from the bytes above.
std::unique_ptr<FittingModelBase> loadedModel();

}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
