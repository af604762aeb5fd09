#pragma once
// The base of the buffer wrappers the result store caches per result type:
// a list of item views and the two hooks a wrapper overrides to take a new
// buffer.  Wrappers and their views live until the store's next clear.

#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {
class ZaskBuffer;
}

namespace LustrinEngine {

class Object;

class ZaskBaseInterface : public RefBase {
public:
    ZaskBaseInterface() = default;

    virtual void setRawBuffer(Zask::ZaskBuffer* buffer) { (void)buffer; }
    virtual void setRawInfo() {}

    std::vector<SharePtr<Object>>& views() { return m_views; }

protected:
    ~ZaskBaseInterface() override;

private:
    std::vector<SharePtr<Object>> m_views;
};

}  // namespace LustrinEngine
