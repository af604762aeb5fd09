#pragma once
// How tensors cross the facade.  Input data is the caller's; output data
// belongs to the back end and is valid until its next call.
#include <cstdint>
#include <string>

#include "nn_interface/NNInterfaceImpl/src/VexoNNConfig.h"

namespace VEXONN {

struct Tensor {
    void* data = nullptr;
    int32_t layout = 1;  // 0 channels-first (NCHW), 1 channels-last (NHWC)
    DataType dataType = DATA_INT8;
    int32_t n = 1;
    int32_t h = 1;
    int32_t w = 1;
    int32_t c = 1;
    int32_t fraction = 0;
    std::string name;  // empty: the network's default input

    int64_t GetDataCount() const {
        return static_cast<int64_t>(n) * static_cast<int64_t>(h) * static_cast<int64_t>(w) * static_cast<int64_t>(c);
    }
    // 0 for a data type outside the table.
    int64_t GetByteSize() const { return GetDataCount() * DataTypeWidth(dataType); }
};

}  // namespace VEXONN
