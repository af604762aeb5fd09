#pragma once
// What the asynchronous requests act on: the operations of one engine
// instance (its built-in features, feature table, render chain, adjustment
// table and audio capability) that a queued setter reaches.
//
// Design rules:
// - The effect manager implements this interface; the message layer never
//   sees the manager itself, so it stays below it.
// - Features are named by their 64-bit feature handles; 0 names none.
// - Every operation runs on the thread that drains the queue (the frame
//   thread) or on the caller's thread for the direct form of a setter, never
//   both at once; implementations take whatever lock their direct form takes.
// - Results are the codes of the operations behind them (0 success,
//   negative failure).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VQE {

// Adjustment type -> [effect package path, pass name] (types 1001..1009) or [path].
using AdjustmentTable = std::unordered_map<int, std::vector<std::string>>;
using AudioRecognizeDict = std::vector<std::pair<std::string, std::string>>;

class AsynMsgTarget {
public:
    // The built-in features an instance keeps a handle for.
    enum BuiltinFeature : int {
        kFaceBeauty = 0,  // "Face_Beauty"
        kFaceReshape,     // "FaceReshape"
        kSkinTone,        // "SkinTone"
        kFilter,          // "Filter"
        kFaceMakeupV2,    // "FaceMakeupV2"
        kHdrnet,          // "Hdrnet"
        kBuiltinFeatureCount
    };
    static const char* builtinFeatureType(BuiltinFeature which);

    virtual ~AsynMsgTarget() = default;

    // Handle of a built-in feature, 0 until that feature was added.
    virtual uint64_t builtinFeatureHandle(BuiltinFeature which) = 0;
    // Whether the handle names a live feature.
    virtual bool hasFeature(uint64_t handle) = 0;

    // The instance's built-in resource setters (-7 when the handle names no feature).
    virtual int setBeautyFace(uint64_t handle, const std::string& path) = 0;
    virtual int setBuildInMakeup(uint64_t handle, const std::string& path) = 0;
    virtual int setBuildInHdr(uint64_t handle, const std::string& path) = 0;
    virtual int setReshapeFace(uint64_t handle, const std::string& path) = 0;
    virtual int setSkinToneFilter(uint64_t handle, const std::string& path) = 0;

    // A feature's intensity setters: the float form, the named form, and the
    // typed form of the beauty and reshape features.
    virtual int setFeatureIntensity(uint64_t handle, float intensity) = 0;
    virtual int setFeatureIntensity(uint64_t handle, const std::string& name, float intensity) = 0;
    virtual int setFeatureTypedIntensity(uint64_t handle, int type, float intensity) = 0;

    // The colour filter feature's requests.
    virtual int setOneColorFilter(uint64_t handle, const std::string& path) = 0;
    virtual int setTwoColorFilter(uint64_t handle, const std::string& left, const std::string& right,
                                  float position) = 0;
    virtual int setOneColorFilterIntensityV3(uint64_t handle, const std::string& path, float intensity) = 0;
    virtual int setTwoColorFilter(uint64_t handle, const std::string& left, const std::string& right,
                                  float position, float leftIntensity, float rightIntensity) = 0;

    // Feature table: add (or reuse) a feature of a type for a package path,
    // or find one; 0 and the handle, or a negative code.
    virtual int addFeature(const std::string& type, const std::string& path, uint64_t& handle) = 0;
    virtual int getFeature(const std::string& type, const std::string& path, uint64_t& handle) = 0;
    // Per-feature operations; each does nothing for a handle without a feature.
    virtual bool featureHasRenderProtocol(uint64_t handle) = 0;
    virtual void setFeatureRootDir(uint64_t handle, const std::string& path) = 0;
    virtual void setFeatureEnable(uint64_t handle, int enable) = 0;
    virtual void resetFeatureProtocol(uint64_t handle) = 0;
    // Hands the feature to the render chain again (the chain picks up its state).
    virtual void attachFeature(uint64_t handle) = 0;
    // Whether the feature is a general effect, and its uniform setter.
    virtual bool isGeneralEffectFeature(uint64_t handle) = 0;
    virtual bool setGeneralEffectUniformFloat(uint64_t handle, const std::string& pass, int stage,
                                              const std::string& uniform, float value) = 0;

    virtual AdjustmentTable& adjustmentTable() = 0;

    // Hands the pairs to the instance's audio processing; 0 or a negative code.
    virtual int setAudioRecognizeDict(const AudioRecognizeDict& pairs) = 0;
};

}  // namespace VQE
