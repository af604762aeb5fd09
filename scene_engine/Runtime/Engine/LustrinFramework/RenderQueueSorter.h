#pragma once
// Orders the render objects of one render queue for a camera.  The plain
// sorter orders by sorting order, then depth; renderers that need another
// order register their own sorter on the camera for their queue.

#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {

class RenderObject;

class RenderQueueSorter : public RefBase {
public:
    // True when a draws before b: lower sorting order first (compared by the
    // sign of the wrap-around difference), then nearer depth; equal depths
    // and NaN keep their order.
    virtual bool sort(const RenderObject* a, const RenderObject* b) const;
    // 2 tells the depth pass that the queue is not sorted by depth.
    virtual int getDepthSortingType() const { return 0; }

protected:
    ~RenderQueueSorter() override = default;
};

}  // namespace LustrinEngine
