#pragma once
// Feature providers around the stand-in model: inputs (named multi-arrays, or
// one pixel buffer), a multi-array output and an image output.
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

class ComnModelOutput : public platform::coreml::FeatureProvider {
public:
    static std::shared_ptr<ComnModelOutput> initWithWithMultiArray(std::shared_ptr<platform::coreml::MultiArray> array,
                                                                   const std::string& outputName);
    std::vector<std::string> featureNames() const override { return {outputName}; }
    platform::coreml::FeatureValuePtr featureValueForName(const std::string& name) const override;

    std::string outputName;
    std::shared_ptr<platform::coreml::MultiArray> multiArray;
};

// Holds one reference on its buffer: the prediction's own result provider,
// which made the buffer, is gone once this wraps it.
class ComnModelImgOutput : public platform::coreml::FeatureProvider {
public:
    ~ComnModelImgOutput() override;
    static std::shared_ptr<ComnModelImgOutput> initWithCVPixelBuffer(platform::cv::PixelBuffer* buffer,
                                                                     const std::string& outputName);
    std::vector<std::string> featureNames() const override { return {outputName}; }
    platform::coreml::FeatureValuePtr featureValueForName(const std::string& name) const override;

    std::string outputName;
    platform::cv::PixelBuffer* outPixelbuffer = nullptr;
};
