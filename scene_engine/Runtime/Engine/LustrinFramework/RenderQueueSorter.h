#pragma once
// Orders the render objects of one render queue for a camera.  The plain
// sorter keeps submission order; renderers that need another order register
// their own sorter on the camera for their queue.

#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {

class RenderObject;

class RenderQueueSorter : public RefBase {
public:
    // True when a draws before b.
    virtual bool sort(const RenderObject* a, const RenderObject* b) const {
        (void)a;
        (void)b;
        return false;
    }
    // 2 tells the depth pass that the queue is not sorted by depth.
    virtual int getDepthSortingType() const { return 0; }

protected:
    ~RenderQueueSorter() override = default;
};

}  // namespace LustrinEngine
