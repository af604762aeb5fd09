#pragma once
// The multi-array output of a prediction as a feature provider.
#include <memory>
#include <string>
#include <vector>

#include "platform/coreml/CoreML.h"

class ComnModelOutput : public platform::coreml::FeatureProvider {
public:
    static std::shared_ptr<ComnModelOutput> initWithWithMultiArray(std::shared_ptr<platform::coreml::MultiArray> array,
                                                                   const std::string& outputName);
    std::vector<std::string> featureNames() const override { return {outputName}; }
    platform::coreml::FeatureValuePtr featureValueForName(const std::string& name) const override;

    std::string outputName;
    std::shared_ptr<platform::coreml::MultiArray> multiArray;
};
