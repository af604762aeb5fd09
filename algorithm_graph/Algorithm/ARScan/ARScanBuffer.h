#pragma once
// Scanned AR targets as the effect side's converter of older detection
// results hands them to the scene engine (no graph node makes them).

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class ARScanInfo : public LustrinEngine::RefBase {
public:
    int32_t status = 0;
    std::string scannable_name;
    std::vector<float> target_area;
};

class ARScanBuffer : public ZaskBuffer {
public:
    // No graph output kind: the converter stores it under its algorithm type.
    ARScanBuffer() : ZaskBuffer(RESULT_INVALID, NoTypeCheck{}) {}
    std::vector<LustrinEngine::SharePtr<ARScanInfo>> infos;

protected:
    ~ARScanBuffer() override = default;
};

}  // namespace Zask
