#pragma once
// Material animation: controllers run normalised curves and write the value
// into uniforms of every render state of the materials they own.
//
// Design rules: an MAnimation owns its controllers and starts each at its
// begin time; a controller holds its materials without owning them.  Values
// from configuration cannot break a frame: a duration of 0 or less runs at
// c = 1, a base value too short for its data type writes nothing, and a
// sprite sheet without rows, columns or frames has no frames.  Frame thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec3.h"

namespace VRC {
class DataBuffer;
class Material;
class RenderState;
class Spline;
class Texture;
}  // namespace VRC

namespace QuorEngine {

class MaterialController;

// Multiplies every component of the base value by the scale and sets the
// uniform; false (nothing set) when the base value holds too few numbers.
template <class T>
struct UniformSetter {
    static bool set(VRC::DataBuffer* uniform, const std::vector<float>& base, float scale);
};

struct UVParamInfoList;

class MaterialController {
public:
    enum ControlLineType { CLT_LINEAR = 0, CLT_SPLINE = 1, CLT_IMMEDIATE = 2, CLT_IMMEDIATE_ARRAY = 3 };
    enum ControlWrapType { CWT_ONCE = 0, CWT_LOOP = 1, CWT_PING_PONG = 2 };

    struct ParamInfo {
        float srcRatio = 0.0f;
        float dstRatio = 1.0f;
        std::string uniformName;
        int32_t dataType = 0;  // a VRC::DataType value
        std::string baseValue;  // 32-bit floats, in configuration order

        void setBaseValue(const std::vector<float>& numbers);
        std::vector<float> baseNumbers() const;
    };

    struct ParamArray {
        int32_t rowCount = 0;
        int32_t columnCount = 0;
        int32_t frameCount = 0;
        int32_t textureCount = 0;
        std::string uniformName;
        std::vector<VRC::SharePtr<VRC::Texture>> textures;
    };

    struct UVParamInfo {
        int32_t textureIndex = 0;
        int32_t columnCount = 0;
        int32_t rowCount = 0;
        int32_t column = 0;
        int32_t row = 0;
    };

    using Function = std::function<void(const VRC::Vec3&, MaterialController*)>;

    // The material is not stored; owners come through addOwner.  An empty
    // name becomes "MaterialController_<n>" from a process-wide counter.
    MaterialController(VRC::Material* material, ControlLineType lineType, ControlWrapType wrapType,
                       float duration, const std::string& name);
    ~MaterialController();
    MaterialController(const MaterialController&) = delete;
    MaterialController& operator=(const MaterialController&) = delete;

    void reset();
    void frameMove(float seconds);
    void addOwner(VRC::Material* material) { m_owners.push_back(material); }
    void addControllerInfo(const ParamInfo& info);
    void setControllerParamArray(const ParamArray& array) { m_paramArray = array; }
    void generateParamArray();

    const std::string& getName() const { return m_name; }
    bool isPlaying() const { return m_playing; }
    bool isFinished() const { return m_finished; }
    void setFinished(bool finished) { m_finished = finished; }
    float getElapsed() const { return m_elapsed; }
    const VRC::Vec3& getValue() const { return m_value; }
    VRC::Spline* getSpline() const { return m_spline.get(); }
    const std::vector<VRC::Material*>& getOwners() const { return m_owners; }

    // Applies one parameter at the curve value to every owner's passes.
    static void ControlFunction(const ParamInfo& info, const VRC::Vec3& value, MaterialController* controller);
    // Shows the sprite-sheet frame of the curve value on every owner's passes.
    static void ControlUVFunction(const UVParamInfoList& list, const VRC::Vec3& value,
                                  MaterialController* controller);

    std::string m_name;
    ControlLineType m_lineType;
    ControlWrapType m_wrapType;
    bool m_playing = false;
    bool m_finished = false;
    float m_duration;
    float m_elapsed = 0.0f;
    VRC::Vec3 m_value{0.0f, 0.0f, 0.0f};
    std::vector<VRC::Material*> m_owners;
    std::unique_ptr<VRC::Spline> m_spline;
    std::vector<Function> m_functions;
    ParamArray m_paramArray;

private:
    // Calls `apply` for every pass of every owner; a material without a
    // current technique ends the walk.
    void forEachPass(const std::function<void(VRC::RenderState*)>& apply);
};

struct UVParamInfoList {
    std::string uniformName;
    std::vector<MaterialController::UVParamInfo> frames;
    std::vector<VRC::SharePtr<VRC::Texture>> textures;
};

class MAnimation {
public:
    struct MAnimationInfo {
        float beginTime = 0.0f;
        MaterialController* controller = nullptr;
    };

    MAnimation(const std::string& name, float duration, size_t expectedControllers = 0);
    ~MAnimation();
    MAnimation(const MAnimation&) = delete;
    MAnimation& operator=(const MAnimation&) = delete;

    // Takes ownership.
    void addController(float beginTime, MaterialController* controller);
    void generateController();
    void reset();
    void frameMove(float seconds);
    void addMaterial(VRC::Material* material);

    const std::string& getName() const { return m_name; }
    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing) { m_playing = playing; }
    bool isLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    float getElapsed() const { return m_elapsed; }
    float getDuration() const { return m_duration; }
    const std::vector<MAnimationInfo>& getSchedule() const { return m_schedule; }

    std::string m_name;
    bool m_playing = false;
    bool m_loop = false;
    float m_elapsed = 0.0f;
    float m_duration;
    std::vector<MAnimationInfo> m_schedule;
    std::vector<std::unique_ptr<MaterialController>> m_controllers;
};

}  // namespace QuorEngine
