#pragma once
// The built-in skin beautification of an effect instance ("Face_Beauty").
//
// The app names a beauty folder; the folder's "beauty.json" or, without one,
// the folder's name chooses which beauty filter the feature owns (at most
// one).  Three intensities (brighten 1, smooth 2, sharp 9) are kept clamped to
// [0, 1], forwarded to the current filter and replayed into a filter built
// later.  All three at zero switch the feature off (status 4), so the frame
// passes unchanged; a newly built filter starts in the state that status says.
//
// Setters only record a folder; the filter is (re)built in the next resource
// check on the frame thread, which answers 0x10100 once after a rebuild so
// the render manager rebuilds its chain.  Setters may come from an app thread
// while a frame runs the check: both hold m_stateLock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class VQEProtocol;
struct vqe_filter_b12_face_beauty_st;

class FaceBeautyFeature : public VQEBaseFeature, public BuiltinResourceFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Face_Beauty";
    // Filter keys of "beauty.json"'s "beautyType".
    static constexpr const char* TYPE_NATURE = "BeautyTypeNature";
    static constexpr const char* TYPE_NORMAL = "BeautyTypeNormal";
    static constexpr const char* TYPE_OQT = "BeautyTypeOQTBeauty";
    static constexpr const char* TYPE_R375 = "BeautyTypeR375";
    static constexpr const char* TYPE_TOLVANE = "BeautyTypeTolvane";
    static constexpr const char* TYPE_TOLVANE_LIVE = "BeautyTypeTolvaneLive";
    // Intensity types.
    static constexpr int INTENSITY_BRIGHTEN = 1;
    static constexpr int INTENSITY_SMOOTH = 2;
    static constexpr int INTENSITY_SHARP = 9;
    // Resource states.
    static constexpr int32_t RES_READY = 0x100;
    static constexpr int32_t RES_CHANGED = 0x10000;

    FaceBeautyFeature();
    ~FaceBeautyFeature() override;

    const char* getClassName() const override { return "FaceBeautyFeature"; }

    // Registers the beauty configuration parser; the feature builds its
    // filters itself, so no filter creator is registered.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    int32_t checkResExistOrLoaded() override;
    void setFeatureEnable(int value) override;
    int getFeatureEnable() override;

    int setFaceBeautyName(const std::string& folder);
    // Clamps, stores and forwards one intensity by type, then switches the
    // feature on or off by whether any intensity is non-zero.  0 for the
    // types above, -1 for any other (which still re-evaluates the switch).
    int setIntensity(int type, float value);
    int setBrightenIntensity(float value);
    int setSmoothIntensity(float value);
    int setSharpIntensity(float value);

    // BuiltinResourceFeature.
    int setBuiltinResource(const std::string& folder) override { return setFaceBeautyName(folder); }
    int setTypedIntensity(int type, float value) override { return setIntensity(type, value); }

    // State, for the effect manager and tests.
    std::string getBeautyType();
    std::string getBeautyName();
    float getBrighten();
    float getSmooth();
    float getSharp();
    std::map<std::string, std::string> getLoadedBeauties();

protected:
    // A new filter for a key; null for a key without a filter class.
    virtual VQEProtocol* createBeautyFilter(const std::string& key);

private:
    void rebuild(const vqe_filter_b12_face_beauty_st* record);
    void dropFilter();
    void updateEnabledStatus();

    std::recursive_mutex m_stateLock;
    std::string m_beautyType;
    bool m_needUpdateBeauty = true;
    bool m_intensityChanged = false;
    float m_brightenIntensity = 0.f;
    float m_smoothIntensity = 0.f;
    float m_sharpIntensity = 0.f;
    std::map<std::string, std::string> m_loadedBeauties;
    std::string m_beautyName;
    int m_featureEnable = 0;
};

}  // namespace VQE
