#pragma once
// The image output of a prediction as a feature provider.
#include <memory>
#include <string>
#include <vector>

#include "platform/coreml/CoreML.h"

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
