#pragma once
// The outline filters' parameter surface, which the matting feature's keyed
// setters and clip calls drive.  The outline drawing (the textured band
// along the person contour, the moving dashes, the line sequences) is not
// built yet: these filters hold their parameters and pass the frame
// through, and the filter factory does not create them from packages.

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VQE {

class OutlineFilter : public VQEImageProcessFilter {
public:
    OutlineFilter() { m_className = "OutlineFilter"; }
    const char* getClassName() const override { return "OutlineFilter"; }
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    bool draw(VRC::CBundle&) override { return false; }

    void setBorderWidth(int pixels) { m_borderWidth = pixels; }
    void setBorderLength(int pixels) { m_borderLength = pixels; }
    void setBorderHidden(bool hidden) { m_borderHidden = hidden; }
    void setBorderFrameLengthUnit(int units) { m_frameLengthUnit = units; }
    void setBorderFrameSpacingUnit(int units) { m_frameSpacingUnit = units; }
    void setFrameClip(int index) { m_frameClip = index; }
    void setFrameLoopCount(int count) { m_frameLoopCount = count; }
    void setFramePlayTime(int ms) { m_framePlayTime = ms; }
    void setContourType(int type) { m_contourType = type; }
    void setContourStable(float stable) { m_contourStable = stable; }

    int getBorderWidth() const { return m_borderWidth; }
    int getBorderLength() const { return m_borderLength; }
    bool getBorderHidden() const { return m_borderHidden; }
    int getBorderFrameLengthUnit() const { return m_frameLengthUnit; }
    int getBorderFrameSpacingUnit() const { return m_frameSpacingUnit; }
    int getFrameClip() const { return m_frameClip; }
    int getFrameLoopCount() const { return m_frameLoopCount; }
    int getFramePlayTime() const { return m_framePlayTime; }
    int getContourType() const { return m_contourType; }
    float getContourStable() const { return m_contourStable; }

private:
    int m_borderWidth = 50;
    int m_borderLength = 10;
    bool m_borderHidden = false;
    int m_frameLengthUnit = 1;
    int m_frameSpacingUnit = 0;
    int m_frameClip = 0;
    int m_frameLoopCount = 0;
    int m_framePlayTime = 0;
    int m_contourType = 0;
    float m_contourStable = 0.98f;
};

class OutlineUVFilter : public OutlineFilter {
public:
    const char* getClassName() const override { return "OutlineUVFilter"; }
};

class OutlineSeqFilter : public VQEImageProcessFilter {
public:
    OutlineSeqFilter() { m_className = "OutlineSeqFilter"; }
    const char* getClassName() const override { return "OutlineSeqFilter"; }
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    bool draw(VRC::CBundle&) override { return false; }

    // Plays line clip `clip` `loops` times; reset stops it.
    void play(int clip, int loops) {
        m_clip = clip;
        m_loops = loops;
    }
    void reset() {
        m_clip = -1;
        m_loops = 0;
    }
    int playingClip() const { return m_clip; }
    int playingLoops() const { return m_loops; }

private:
    int m_clip = -1;
    int m_loops = 0;
};

}  // namespace VQE
