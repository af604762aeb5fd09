#include "vision/modules/head3d/tests/HeadFixture.h"

namespace vorpa {
namespace module {
namespace head3d {
namespace testing {

const SyntheticHeadShape& headShape() {
    static const SyntheticHeadShape shape = makeHeadShape();
    return shape;
}
const SyntheticFitting& fitting62() {
    static const SyntheticFitting fit = makeFitting(headShape(), 62);
    return fit;
}
const std::vector<char>& headBytes() {
    static const std::vector<char> bytes = serializeHeadShape(headShape());
    return bytes;
}
const std::vector<char>& fittingBytes() {
    static const std::vector<char> bytes = serializeFitting(fitting62());
    return bytes;
}

std::unique_ptr<FittingModelBase> loadedModel() {
    auto model = std::make_unique<FittingModelBase>();
    if (!model->loadModelFromBuf(headBytes().data(), static_cast<int64_t>(headBytes().size())) ||
        !model->loadFittingModelFromBuf(fittingBytes().data(), static_cast<int64_t>(fittingBytes().size())))
        return nullptr;
    return model;
}

}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
