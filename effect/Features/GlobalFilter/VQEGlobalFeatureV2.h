#pragma once
// The built-in colour filter of an effect instance (feature type "Filter").
//
// Shows one colour filter over the whole frame, or two side by side with a
// vertical dividing line (a swipe).  A colour filter is a folder whose
// "config.json" names its kind and image.  The feature owns one render
// filter, chosen by the kinds on show: 1 lookup table, 2 two-colour overlay,
// 3 colour shift, left kind x 1000 + right kind for two different kinds (the
// pair filter), 0 cleared.
//
// Setters only record the request (a folder that cannot be parsed is refused
// with -1 and changes nothing); the per-frame check on the frame thread
// parses, (re)creates the render filter and pushes images, intensities, blend
// modes and geometry into it.  Setters may come from an app thread while the
// frame runs the check: both hold m_stateLock, so a request is seen whole.

#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "effect/base/VQEBaseFeature.h"
#include "render_core/core/Vec4.h"

namespace VQE {

class VQEGlobalFilterBase;
class VQEGlobalFilterParserV2;
struct vqe_filter_color_filter_st;

class VQEGlobalFeatureV2 : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Filter";
    // Kind codes of the render filter.
    static constexpr int KIND_NONE = -1;
    static constexpr int KIND_CLEARED = 0;
    static constexpr int KIND_LOOKUP_TABLE = 1;
    static constexpr int KIND_TWO_COLOR = 2;
    static constexpr int KIND_COLOR_SHIFT = 3;
    static constexpr int PAIR_BASE = 1000;

    VQEGlobalFeatureV2();
    ~VQEGlobalFeatureV2() override;

    const char* getClassName() const override { return "VQEGlobalFeatureV2"; }

    // Registers the "Filter" configuration parser; no filter constructor is
    // registered for this type (the feature makes its own).
    static void registerFeature();
    // Binds the class for package scripts ("Calvorine" module); registerFeature calls it.
    static void registerScriptClass();

    // Overrides.
    int initWithFile(const std::string& path) override;
    VQEProtocol* getRenderProtocol() override;
    int32_t checkResExistOrLoaded() override;
    void setFeatureEnable(int value) override { m_featureEnable = value; }
    int getFeatureEnable() override { return m_featureEnable; }
    int setIntensity(const float& value) override;
    // "Filter_intensity", "leftSlidePosition", "rightSlidePosition"; -1 otherwise.
    int setIntensity(const std::string& name, float value) override;
    // "Filter_intensity"; -47 otherwise.
    int getIntensity(const std::string& name, float& value) override;
    void loadResource() override;

    // One filter over the whole frame; an empty path clears.  0, or -1 when
    // the folder's config cannot be parsed.
    int setOneColorFilter(const std::string& path);
    // Two filters split at `position` (texture x); an empty path clears.
    int setTwoColorFilter(const std::string& leftPath, const std::string& rightPath, float position);
    // As setOneColorFilter, with an intensity that overrides the config's.
    int setOneColorFilterIntensityV3(const std::string& path, float intensity);
    // As the three-argument form, with intensities that override the configs'.
    int setTwoColorFilter(const std::string& leftPath, const std::string& rightPath, float position,
                          float leftIntensity, float rightIntensity);
    // The numbered variants of the gesture base path.
    int setTwoColorFilter(int leftIndex, int rightIndex, float position);
    // The config's "intensity" (1.0 when absent); -1 for a null pointer, an
    // empty path or a config that cannot be parsed.
    int getFilterIntensity(const std::string& path, float* intensity);
    int parseResourceforGestureControl(const std::string& path);
    void setActiveArea(float minX, float maxX, float minY, float maxY);
    void setFeatureActive(bool active);
    const char* getFirstLoadFilterPath() const { return m_gestureBasePath.c_str(); }
    int getFilterPathNum() const { return m_numberedFilterCount; }
    float getFeatureViewPortWidth();
    float getFeatureViewPortHeight();

    // State, for the effect manager and tests.
    int getCurrentKind() const { return m_currentKind; }
    float getIntensityValue() const { return m_intensity; }
    float getLeftIntensity() const { return m_leftIntensity; }
    float getRightIntensity() const { return m_rightIntensity; }
    float getSwipePosition() const { return m_swipePosition; }
    int getHandFrameCount() const { return m_handFrameCount; }

private:
    static bool isPath(const std::string& s) { return s.find('/') != std::string::npos; }
    bool parseConfig(const std::string& folder, vqe_filter_color_filter_st& record);
    int setOneColorFilter(const std::string& path, bool v3, float intensity);
    int setTwoColorFilter(const std::string& leftPath, const std::string& rightPath, float position, bool v3,
                          float leftIntensity, float rightIntensity);
    void clearFilter();
    void createFilter(int kind);
    void applyPendingChanges();
    VQEGlobalFilterBase* filter() const;

    // Guards the request state below against setters on other threads
    // (recursive: setters call each other and the check calls setters' helpers).
    std::recursive_mutex m_stateLock;
    float m_intensity = 1.f;
    float m_leftIntensity = 1.f;
    float m_rightIntensity = 1.f;
    bool m_intensityChanged = false;
    bool m_sideIntensitiesChanged = false;
    float m_swipePosition = 0.f;
    bool m_positionLive = false;
    bool m_oneFilterChangePending = false;
    bool m_twoFilterChangePending = false;
    std::unique_ptr<VQEGlobalFilterParserV2> m_parser;
    std::string m_leftPath;
    std::string m_rightPath;
    std::string m_singlePath;
    std::string m_loadedSinglePath;
    std::string m_loadedLeftPath;
    std::string m_loadedRightPath;
    int m_currentKind = KIND_NONE;
    int m_requestedKind = KIND_NONE;
    bool m_rebuildNeeded = true;
    bool m_rebuildStateAtLastCheck = true;
    std::atomic<int> m_featureEnable{0};
    bool m_filterCreated = false;
    bool m_statusUpdatePending = false;
    bool m_statusOn = false;
    bool m_statusApplied = false;  // a status has reached a render filter
    std::string m_gestureBasePath;
    int m_numberedFilterCount = 0;
    int m_handFrameCount = 4;
    bool m_gestureContentLoaded = false;
    std::string m_cacheTargetKey;
    float m_pendingSingleIntensity = -1.f;
    float m_pendingLeftIntensity = -1.f;
    float m_pendingRightIntensity = -1.f;
    VRC::Vec4 m_activeArea{0.f, 1.f, 0.f, 1.f};
    bool m_activeAreaChanged = false;
    bool m_active = true;
};

}  // namespace VQE
