#pragma once
// The built-in face reshape of every effect instance ("FaceReshape").
//
// The app names a reshape package; its "config.json" picks one of three
// types, and the next resource check builds the matching filter: the fixed
// two-face warp (V1), the keypoint mesh distortion with the package's list
// (V2) or the organ mesh (V3).  A package that cannot be read clears the type,
// so that check removes the filter.  Eye and cheek intensities (and, for V3,
// seventeen part codes) are stored and applied to the current filter and to
// the hook clones that share it; all zero switches the feature off (status 4).
//
// m_reshapeLock keeps a type switch and a rebuild apart (app and frame
// threads); intensity calls come from the app thread under the effect's lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FaceReshapeFeature : public VQEBaseFeature, public BuiltinResourceFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceReshape";
    static constexpr const char* TYPE_V1 = "FaceReshape_V1";
    static constexpr const char* TYPE_V2 = "FaceReshape_V2";
    static constexpr const char* TYPE_V3 = "FaceReshape_V3";
    static constexpr int32_t RES_READY = 0x100;
    static constexpr int32_t RES_CHANGED = 0x10000;
    static constexpr int kFirstPartCode = 21;
    static constexpr int kLastPartCode = 37;

    FaceReshapeFeature();
    ~FaceReshapeFeature() override;

    const char* getClassName() const override { return "FaceReshapeFeature"; }

    // The feature factory entry lives with the registration list; this binds
    // the script class.
    static void registerFeature();
    static void registerScriptClass();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    // 0; -1 when a non-empty folder holds no readable reshape package.
    int setFaceReshapeType(const std::string& folder);
    int32_t checkResExistOrLoaded() override;
    VQEProtocol* getRenderProtocol() override;

    using VQEBaseFeature::setIntensity;
    int setIntensity(const float& value) override;
    int setIntensity(float eye, float cheek);
    int setIntensity(int type, float value);
    VqeRequirement getRequirement() override;
    void setFeatureEnable(int value) override;
    int getFeatureEnable() override;
    VQEBaseFeature* clone(const std::string& relativePath, bool keepProtocol) override;

    // BuiltinResourceFeature.
    int setBuiltinResource(const std::string& folder) override { return setFaceReshapeType(folder); }
    int setTypedIntensity(int type, float value) override { return setIntensity(type, value); }
    int setIntensityPair(float eye, float cheek) override { return setIntensity(eye, cheek); }

    // State, for tests.
    std::string getReshapeType();
    std::string getResourcePath();
    bool rebuildPending();
    bool intensityPending() const { return m_intensityPending; }
    float getEyeIntensity() const { return m_eyeIntensity; }
    float getCheekIntensity() const { return m_cheekIntensity; }
    float getPartIntensity(int code) const;

private:
    // V3 paramAdjust entry of a part code, or -1.
    static int v3Position(int code);
    void fillV3Params(float eye, float cheek);
    void applyEnabledBit(bool allZero);
    void pointHookClonesAtFilter();
    bool isHookClone() const { return m_cloneKind == CLONE_HOOKED; }

    std::string m_reshapeType;
    std::string m_resourcePath;
    std::string m_folder;
    bool m_rebuildPending = false;
    bool m_intensityPending = false;
    float m_eyeIntensity = 1.0f;
    float m_cheekIntensity = 1.0f;
    std::map<int, float> m_partIntensities;
    int m_featureEnable = 0;
    std::recursive_mutex m_reshapeLock;
};

}  // namespace VQE
