#include "inference/cpu/ReluLayer.h"

#include <cstdio>

#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {

void ReluLayer::ParseNumbers(StringParser& p) {
    if (NextIntToken(p, max_)) NextIntToken(p, in_place_);
}

int ReluLayer::Compute() {
    const int n = bottom_blob_->count_;
    switch (bottom_blob_->data_type_) {
        case 1:
            kernels::ReluInt8(bottom_blob_->data<int8_t>(), top_blob_->data<int8_t>(), n);
            break;
        case 2:
            kernels::ReluInt16(bottom_blob_->data<int16_t>(), top_blob_->data<int16_t>(), n);
            break;
        case 4:
            kernels::ReluFloat(bottom_blob_->data<float>(), top_blob_->data<float>(), n, static_cast<float>(max_));
            break;
        default:
            break;
    }
    return kStatusSuccess;
}

void ReluLayer::VerifyParameter() {
    if (bottom_blob_ && bottom_blob_->data_type_ != 4 && max_ != 0) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), "(max_ != 0 && type == 4) || max_ == 0");
        std::fflush(stdout);
    }
}

}  // namespace brevalto
