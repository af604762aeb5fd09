#pragma once
// Graph nodes that find objects in the frame: the generic object detector in
// one of three object types, each with a module handle of its own (type 18),
// and the mug detector with boxes, corners, ids and probabilities (type 15).

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmObjectDetect : public ZaskAlgorithm {
public:
    explicit AlgorithmObjectDetect(ZaskApplication* application);

    int32_t objectType() const { return m_objectType; }
    // The handle of object type 1, 2 or 4 (null for any other).
    void* objectHandle(int32_t type) const;

protected:
    ~AlgorithmObjectDetect() override = default;
    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    // Index of an object type's handle, -1 for an unknown type.
    static int handleIndex(int32_t type);

    int32_t m_objectType = 1;
    void* m_objectHandler[3] = {nullptr, nullptr, nullptr};
};

class AlgorithmMug : public ZaskAlgorithm {
public:
    explicit AlgorithmMug(ZaskApplication* application);

protected:
    ~AlgorithmMug() override = default;
    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doDraw(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
