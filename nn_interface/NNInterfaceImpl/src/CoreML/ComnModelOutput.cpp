#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModelOutput.h"

using platform::coreml::FeatureValue;
using platform::coreml::FeatureValuePtr;
using platform::coreml::MultiArray;

std::shared_ptr<ComnModelOutput> ComnModelOutput::initWithWithMultiArray(std::shared_ptr<MultiArray> array,
                                                                         const std::string& outputName) {
    auto p = std::make_shared<ComnModelOutput>();
    p->multiArray = std::move(array);
    p->outputName = outputName;
    return p;
}

FeatureValuePtr ComnModelOutput::featureValueForName(const std::string& name) const {
    return name == outputName ? FeatureValue::withMultiArray(multiArray) : nullptr;
}
