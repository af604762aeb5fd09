#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModelInput.h"

#include "platform/corevideo/PixelBuffer.h"

using platform::coreml::FeatureValue;
using platform::coreml::FeatureValuePtr;
using platform::coreml::MultiArray;

std::shared_ptr<ComnModelInput> ComnModelInput::initWithMLMultiArray(std::shared_ptr<MultiArray> array,
                                                                     const std::string& inputName) {
    auto p = std::make_shared<ComnModelInput>();
    p->inputNameArr = {inputName};
    p->placeholderArr = {std::move(array)};
    return p;
}

std::shared_ptr<ComnModelInput> ComnModelInput::initWithMLMultiArrayArr(
    const std::vector<std::shared_ptr<MultiArray>>& arrays, const std::vector<std::string>& inputNameArr) {
    auto p = std::make_shared<ComnModelInput>();
    p->inputNameArr = inputNameArr;
    p->placeholderArr = arrays;
    return p;
}

std::shared_ptr<ComnModelInput> ComnModelInput::initWithPixelBuffer(platform::cv::PixelBuffer* buffer,
                                                                    const std::string& inputName) {
    auto p = std::make_shared<ComnModelInput>();
    p->inputNameArr = {inputName};
    p->data = buffer != nullptr ? buffer->retain() : nullptr;
    return p;
}

ComnModelInput::~ComnModelInput() {
    if (data != nullptr) data->release();
}

FeatureValuePtr ComnModelInput::featureValueForName(const std::string& name) const {
    for (size_t i = 0; i < inputNameArr.size(); ++i) {
        if (inputNameArr[i] != name) continue;
        if (i < placeholderArr.size() && placeholderArr[i]) return FeatureValue::withMultiArray(placeholderArr[i]);
        return FeatureValue::withPixelBuffer(data);
    }
    return nullptr;
}
