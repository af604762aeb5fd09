#pragma once
// The built-in HDR feature of an effect instance ("Hdrnet").
//
// The app names an HDR package folder (the built-in HDR setter, directly or
// queued); the feature turns the HDR-net algorithm on (requirement bits 50
// and 51), hands the package's "hdrnet" object to the algorithm's graph
// nodes, and the next resource check (frame thread) builds the one filter,
// which applies each frame's delivered result.  An empty folder drops the
// filter.  Every check pushes the intensity into the filter and the
// detection interval (1 in picture mode, else 6) into the graph nodes.
//
// The package's "intensity" is the feature's intensity until the app sets
// one.  Setters may come from an app thread: every operation holds
// m_stateLock.

#include <cstdint>
#include <mutex>
#include <string>

#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class AlgorithmManagerInterface;
class HdrnetFilter;

class HdrnetFeature : public VQEBaseFeature, public BuiltinResourceFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Hdrnet";
    // Intensity type 38 of the typed setter.
    static constexpr int INTENSITY_TYPE = 38;
    static constexpr const char* INTERVAL_KEY = "detect_interval";
    static constexpr const char* CONFIG_KEY = "hdrnet_algorithm_config";
    static constexpr int kPictureInterval = 1;
    static constexpr int kVideoInterval = 6;

    HdrnetFeature();
    ~HdrnetFeature() override;

    const char* getClassName() const override { return "HdrnetFeature"; }

    // Registers the parser and the filter creator under "Hdrnet".
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    int32_t checkResExistOrLoaded() override;
    int setIntensity(const float& value) override;
    void setFeatureEnable(int value) override;
    int getFeatureEnable() override;

    int setHDRResource(const std::string& folder);

    // BuiltinResourceFeature.
    int setBuiltinResource(const std::string& folder) override { return setHDRResource(folder); }
    int setTypedIntensity(int type, float value) override {
        return type == INTENSITY_TYPE ? setIntensity(value) : -1;
    }

    // Where graph-node parameters go; null (the default) means the effect
    // manager's algorithm manager.  The manager must outlive the feature.
    void setNodeParamTarget(AlgorithmManagerInterface* manager);

    // State, for the effect manager and tests.
    std::string getHDRResource();
    float getIntensityValue();
    HdrnetFilter* getFilter();

private:
    AlgorithmManagerInterface* nodeParams() const;
    // Hands the folder's "hdrnet" object to the graph nodes of bit 50.
    void passAlgorithmConfig(const std::string& folder);

    std::recursive_mutex m_stateLock;
    bool m_resourceChanged = true;
    std::string m_resourceDir;
    bool m_intensityChanged = true;
    float m_intensity = 1.0f;
    bool m_intensitySetByApp = false;
    int m_featureEnable = 0;
    AlgorithmManagerInterface* m_nodeParams = nullptr;
};

}  // namespace VQE
