#pragma once
// The makeup operations that the makeup feature forwards to its protocol:
// the chain's makeup filter or its scene-engine twin.  Parts are named by
// their address: the part type, or the type followed by the decimal
// zPosition (see the implementing filter).

#include <string>
#include <vector>

namespace LustrinEngine {
class Scene;
}

namespace VQE {

class FaceMakeupV2FilterInterface {
public:
    virtual ~FaceMakeupV2FilterInterface() = default;

    virtual void setIntensity(const std::string& key, float value) = 0;
    // 0, or -1 when the key is not known.
    virtual int getIntensity(const std::string& key, float& out) = 0;
    // Does nothing when ignore is true.
    virtual void setActiveIntensity(const std::string& key, float value, bool ignore) = 0;
    virtual void setIntensityOpacity(const std::string& key, const std::vector<float>& perFace) = 0;
    virtual int getActiveIntensity(const std::string& key, float& out) = 0;
    virtual bool setHideWhenPlayEnd(const char* part, bool hide) = 0;
    virtual bool playClip(const char* part, float loops) = 0;
    virtual bool playClipFromTo(const char* part, int from, int to, float loops, bool reverse) = 0;
    virtual bool play(const char* part) = 0;
    virtual bool pause(const char* part) = 0;
    virtual bool seek(const char* part, unsigned frame, int resourceType) = 0;
    virtual bool show(const char* part) = 0;
    virtual bool hide(const char* part) = 0;
    virtual bool isInit(const char* part) = 0;
    virtual bool setUniform(const char* part, const char* uniform, float value) = 0;
    virtual float getUniform(const char* part, const char* uniform) = 0;
    virtual bool setOptimize(bool optimize) = 0;
    // The protocol's scene-engine scene; null for the chain filter.
    virtual LustrinEngine::Scene* getLTGScene() = 0;
};

}  // namespace VQE
