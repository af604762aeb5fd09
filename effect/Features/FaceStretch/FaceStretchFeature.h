#pragma once
// "FaceStretch": moves image content between pairs of points designed on a
// template face, carried onto the live face (or a dog's face) each frame.
// Configured from the package; package scripts reach the point lists through
// the script interface.

#include "effect/Features/FaceStretch/FaceStretchLuaInterface.h"
#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FaceStretchFilter;

class FaceStretchFeature : public VQEBaseFeature, public FaceStretchLuaInterface {
public:
    static constexpr const char* FEATURE_TYPE = "FaceStretch";

    FaceStretchFeature();

    const char* getClassName() const override { return "FaceStretchFeature"; }
    // Registers the parser and the filter creator.
    static void registerFeature();
    // Binds the script classes (once per process).
    static void registerScriptClass();

    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    // Forwarded to the filter; -8 without one.
    int setIntensity(const float& value) override;

    // FaceStretchLuaInterface; empty lists and -8 without a filter.
    void setDirty() override;
    int setIndex(int index) override;
    FaceStretchPointList getStretchQ() override;
    FaceStretchPointList getStretchP() override;
    FaceStretchPointList getTemplateQ() override;
    FaceStretchPointList getTemplateP() override;

private:
    FaceStretchFilter* filter() const;
};

}  // namespace VQE
