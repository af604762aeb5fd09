#pragma once
// Graph node of the avatar-drive module (type 17, output result type 21).
// Drives one face; a second face in view restarts it and counts a new face,
// whose number becomes the record's ID.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmAvatarDrive : public ZaskAlgorithm {
public:
    explicit AlgorithmAvatarDrive(ZaskApplication* application);
    int32_t getNewFaceCount() const { return m_newFaceCount; }

protected:
    ~AlgorithmAvatarDrive() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    int32_t m_newFaceCount = 0;
};

}  // namespace Zask
