#pragma once
// Graph nodes of the joints module: AlgorithmJoints1 (type 89) publishes
// every joint in pixels, AlgorithmJoints2 (type 90) places up to eight joints
// into fixed slots.  One implementation, two creation modes.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmJointsBase : public ZaskAlgorithm {
public:
    AlgorithmJointsBase(ZaskApplication* application, bool slotted);

protected:
    ~AlgorithmJointsBase() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool m_slotted;
};

class AlgorithmJoints1 : public AlgorithmJointsBase {
public:
    explicit AlgorithmJoints1(ZaskApplication* application) : AlgorithmJointsBase(application, false) {}

protected:
    ~AlgorithmJoints1() override = default;
};

class AlgorithmJoints2 : public AlgorithmJointsBase {
public:
    explicit AlgorithmJoints2(ZaskApplication* application) : AlgorithmJointsBase(application, true) {}

protected:
    ~AlgorithmJoints2() override = default;
};

}  // namespace Zask
