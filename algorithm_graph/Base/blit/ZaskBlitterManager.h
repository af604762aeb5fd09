#pragma once
// Owns the blitter of the current rendering context; reset with another
// context's descriptor replaces it.

#include <memory>

#include "algorithm_graph/Base/blit/LEBlitTypes.h"
#include "algorithm_graph/Base/blit/LEBlitter.h"

namespace Zask {

class ZaskBlitterManager {
public:
    virtual ~ZaskBlitterManager() = default;
    virtual void reset(const LEBlitterDescriptor& descriptor) = 0;
    virtual void freeBlitter() = 0;
    // Null when there is none.
    virtual std::shared_ptr<LEBlitter> getBlitter() = 0;
    virtual LEBlitterDescriptor getBlitterDesc() = 0;
};

}  // namespace Zask
