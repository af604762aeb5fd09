#pragma once
// The built-in skin-tone correction of an effect instance ("SkinTone").
//
// The app names a skin-tone folder; the next resource check (frame thread)
// reads it and builds the one filter, which overlays the folder's mask on
// every face.  Intensities are clamped to [0, 1]; 0 switches the feature off
// (status 4) without dropping the filter.  With no intensity ever set the
// configuration's skinIntensity is used.  An empty folder drops the filter.
//
// A check answers 0x10100 once after the filter was made or dropped so the
// render manager rebuilds its chain, 0x100 otherwise, and 0x1000 when the
// folder could not be read (the folder is then forgotten; the filter built
// earlier keeps drawing).  Setters may come from an app thread: every
// operation holds m_stateLock.

#include <cstdint>
#include <mutex>
#include <string>

#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class SkinToneFilter;

class SkinToneFeature : public VQEBaseFeature, public BuiltinResourceFeature {
public:
    static constexpr const char* FEATURE_TYPE = "SkinTone";
    static constexpr int INTENSITY_TYPE = 10;
    static constexpr int32_t RES_READY = 0x100;
    static constexpr int32_t RES_FAILED = 0x1000;
    static constexpr int32_t RES_CHANGED = 0x10000;

    SkinToneFeature();
    ~SkinToneFeature() override;

    const char* getClassName() const override { return "SkinToneFeature"; }

    // Registers the parser and the filter creator under "SkinTone".
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    int32_t checkResExistOrLoaded() override;
    void active(bool value) override;
    int setIntensity(const float& value) override;
    void setFeatureEnable(int value) override;
    int getFeatureEnable() override;

    int setSkinToneResource(const std::string& folder);

    // BuiltinResourceFeature.
    int setBuiltinResource(const std::string& folder) override { return setSkinToneResource(folder); }
    int setTypedIntensity(int type, float value) override {
        return type == INTENSITY_TYPE ? setIntensity(value) : -1;
    }

    // State, for the effect manager and tests.
    std::string getSkinToneResource();
    bool needsUpdate();
    float getIntensityValue();
    SkinToneFilter* getFilter();

private:
    std::recursive_mutex m_stateLock;
    std::string m_skinToneResource;
    bool m_needUpdate = false;
    int m_featureEnable = 0;
    float m_intensity = -1.0f;
};

}  // namespace VQE
