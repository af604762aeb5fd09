#pragma once
// Told when a stroke's points or parameters change; the canvas that draws the
// stroke listens, so it knows to draw again.  Not owned by the stroke.

namespace VQE {

class Brush2DStroke;

class StrokeListener {
public:
    virtual ~StrokeListener() = default;
    virtual void onDataUpdated(Brush2DStroke* stroke) = 0;
    virtual void onParameterChanged(Brush2DStroke* stroke) = 0;
};

}  // namespace VQE
