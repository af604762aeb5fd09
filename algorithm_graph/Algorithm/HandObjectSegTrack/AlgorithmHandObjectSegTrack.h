#pragma once
// Hand-object node (type 115): segments hands and the objects they hold and
// tracks the objects.  Its tuning values reach the module as one record, so
// any change rebuilds the module (and loses its tracks).

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmHandObjectSegTrack : public ZaskAlgorithm {
public:
    explicit AlgorithmHandObjectSegTrack(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmHandObjectSegTrack() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
