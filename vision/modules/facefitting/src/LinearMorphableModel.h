#pragma once
// The morphable model of model type 0, read by the weak-perspective solvers:
// a mean shape and a 3V x B basis of float columns.

#include "vision/modules/facefitting/src/MorphableModel.h"

namespace vorpa {
namespace fitting {

class LinearMorphableModel : public MorphableModel {
public:
    // Reads the type 0 layout.  The model is not set up here (isOk stays
    // false); its solvers prepare what they need themselves.
    bool loadModelFromBuf(const char* buffer, int64_t length, int64_t expectedSize) override;
};

}  // namespace fitting
}  // namespace vorpa
