#pragma once
// The record in which tensors pass between the CoreML back end and its run
// object OQTMMProcessNN.
#include <cstdint>
#include <string>

namespace VexoCoreML {

// The data type that marks `data` as a pixel buffer (platform::cv::PixelBuffer*).
inline constexpr int64_t kPixelBufferDataType = 0x10041;

struct Tensor {
    int32_t isNHWC = 0;  // nonzero: channels-last data
    int64_t dataType = 0x10020;  // a multi-array data type, or kPixelBufferDataType
    std::string name;
    void* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channel = 0;
    int32_t batch = 1;

    Tensor() = default;
    Tensor(const Tensor&) = default;
    Tensor& operator=(const Tensor&) = default;
    ~Tensor() {
        name.clear();
        data = nullptr;
        width = height = channel = batch = 0;
    }
};

}  // namespace VexoCoreML
