#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModelImgOutput.h"

#include "platform/corevideo/PixelBuffer.h"

using platform::coreml::FeatureValue;
using platform::coreml::FeatureValuePtr;

std::shared_ptr<ComnModelImgOutput> ComnModelImgOutput::initWithCVPixelBuffer(platform::cv::PixelBuffer* buffer,
                                                                              const std::string& outputName) {
    auto p = std::make_shared<ComnModelImgOutput>();
    p->outPixelbuffer = buffer != nullptr ? buffer->retain() : nullptr;
    p->outputName = outputName;
    return p;
}

ComnModelImgOutput::~ComnModelImgOutput() {
    if (outPixelbuffer != nullptr) outPixelbuffer->release();
}

FeatureValuePtr ComnModelImgOutput::featureValueForName(const std::string& name) const {
    return name == outputName ? FeatureValue::withPixelBuffer(outPixelbuffer) : nullptr;
}
