#pragma once
// Told when the transform it follows changes (or when it starts or stops
// following it), so it can mark its own caches stale.

namespace CurveEngine {

class CurveListener {
public:
    virtual ~CurveListener() = default;
    virtual void onNotify() = 0;
};

}  // namespace CurveEngine
