#pragma once
// Nail node (type 75): the nails' alpha map and, per nail, its box, eight key
// points and class.  Whether the module predicts key points is decided when
// the node initialises.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct NailResult;
}

namespace Zask {

class AlgorithmNail : public ZaskAlgorithm {
public:
    explicit AlgorithmNail(ZaskApplication* application);

protected:
    ~AlgorithmNail() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    vision::NailResult* m_result = nullptr;
};

}  // namespace Zask
