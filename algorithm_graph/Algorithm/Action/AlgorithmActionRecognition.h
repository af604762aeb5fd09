#pragma once
// Graph node of the action-recognition module (type 107, output result type
// 100): the frame and the skeleton node's backbone feature and heat map are
// matched against a template set of actions, one label and score per person.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vorpa {
namespace module {
namespace action_recognition {
struct ActionRecognitionTemplate;
struct ActionRecognitionRet;
}  // namespace action_recognition
}  // namespace module
}  // namespace vorpa

namespace Zask {

class AlgorithmActionRecognition : public ZaskAlgorithm {
public:
    explicit AlgorithmActionRecognition(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    uint32_t loadTemplateData();

protected:
    ~AlgorithmActionRecognition() override = default;

    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    vorpa::module::action_recognition::ActionRecognitionTemplate* m_templates = nullptr;
    vorpa::module::action_recognition::ActionRecognitionRet* m_result = nullptr;
};

}  // namespace Zask
