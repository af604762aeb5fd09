#pragma once
// The inputs of a prediction as a feature provider: named multi-arrays, or
// one pixel buffer.
#include <memory>
#include <string>
#include <vector>

#include "platform/coreml/CoreML.h"

class ComnModelInput : public platform::coreml::FeatureProvider {
public:
    static std::shared_ptr<ComnModelInput> initWithMLMultiArray(std::shared_ptr<platform::coreml::MultiArray> array,
                                                                const std::string& inputName);
    static std::shared_ptr<ComnModelInput> initWithMLMultiArrayArr(
        const std::vector<std::shared_ptr<platform::coreml::MultiArray>>& arrays,
        const std::vector<std::string>& inputNameArr);
    // Retains the buffer until the provider goes.
    static std::shared_ptr<ComnModelInput> initWithPixelBuffer(platform::cv::PixelBuffer* buffer,
                                                               const std::string& inputName);
    ~ComnModelInput() override;

    std::vector<std::string> featureNames() const override { return inputNameArr; }
    // The array at the name's position, else a pixel-buffer value of `data`;
    // null for a name not listed.
    platform::coreml::FeatureValuePtr featureValueForName(const std::string& name) const override;

    std::vector<std::string> inputNameArr;
    std::vector<std::shared_ptr<platform::coreml::MultiArray>> placeholderArr;
    platform::cv::PixelBuffer* data = nullptr;
};
