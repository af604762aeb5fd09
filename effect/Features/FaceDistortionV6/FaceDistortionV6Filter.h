#pragma once
// The chain node of the V6 face distortion: per face, a dense 2,270-point
// mesh drawn where it lies, whose sampling points a vertex shader moves by
// the package's point actions (stretch, enlarge, narrow).  Faces are chained
// through two work textures, each reading the one before; the last result is
// copied into the output.  Gains per landmark, set by key, scale the actions
// anchored there.  Frame thread only; no locks.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/FaceWarpFilter.h"
#include "effect/Features/FaceDistortionV6/DeformationV6.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6FilterInterface.h"
#include "render_core/core/Vec4.h"

struct AIFaceInfoBase;
struct algorithm_result_face_st;

namespace VQE {

class FaceDistortionV6Filter : public FaceWarpFilter, public FaceDistortionV6FilterInterface {
public:
    static constexpr const char* TYPE_NAME = "FaceDistortionV6";
    static constexpr int kMaxFaces = 5;
    static constexpr int kMaxFaceSlots = 10;

    FaceDistortionV6Filter();
    ~FaceDistortionV6Filter() override;
    // The record's "rtReuseFlag" decides whether the node may lend its output.
    void setParam(vqe_protocol_param_st* param) override;

    const char* getClassName() const override { return "FaceDistortionV6Filter"; }

    // FaceDistortionV6FilterInterface.
    int setIntensity(const std::string& key, float value) override;
    int getIntensity(const std::string& key, float& value) override;

    // Filter overrides.
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }

    // The faces drawn for a result with n faces: the face-index list when it
    // holds 1 to 5 entries, otherwise the first five; indices from n on are
    // dropped.
    std::vector<int> facesToDraw(int n) const;
    // Computes one face's mesh and actions (pixels of a w x h image) and
    // uploads them; false when the image has no size.
    bool updateVertex(const AIFaceInfoBase& face, int width, int height);

    // Reads the parameter file's actions (at most 40, with a log line when
    // there are more; a line anchored outside 0-105 is left out with a log
    // line); false when the file cannot be opened.
    static bool readParamFile(const std::string& path, std::vector<namespace_pomelold::LmRepresentParam_st>& out);

    // Reads the package's files named by the configuration record; runs once
    // per filter (the first initialisation calls it), later calls do nothing.
    void loadFiles() override;

    static const char* actionVertexShader();
    // The placed actions as the action stage takes them (two vec4s each, see
    // the shader); answers how many were written.
    static int packActions(const std::vector<namespace_pomelold::LmAction_st>& placed,
                           std::vector<VRC::Vec4>& points, std::vector<VRC::Vec4>& actions);
    static const char* actionFragmentShader();

    // State, for tests.
    const std::vector<namespace_pomelold::LmRepresentParam_st>& getActions() const { return m_actions; }
    const std::vector<namespace_pomelold::LmAction_st>& getLastActions() const { return m_lastActions; }
    const std::vector<namespace_pomelold::VPoint2f_>& getMeshPoints() const { return m_meshPoints; }
    float getGain(int landmark) const;
    int32_t getMaxFaceNum() const { return m_maxFaceNum; }
    int32_t getReshapeType() const { return m_reshapeType; }
    int getLastFaceDraws() const { return m_lastFaceDraws; }

private:
    bool createGlObjects() override;
    void replayParameters() override;
    void passThrough(VRC::Texture* texture);
    void setActionInput(VRC::Texture* texture);
    // In shared-render-texture mode the work textures come from the pool.
    void updatePingPangCache();

    std::vector<namespace_pomelold::LmRepresentParam_st> m_actions;
    std::multimap<std::string, int> m_keyLandmarks;
    std::map<int, float> m_gains;
    int32_t m_maxFaceNum = kMaxFaces;
    int32_t m_reshapeType = 0;
    std::vector<namespace_pomelold::LmAction_st> m_lastActions;
    std::vector<namespace_pomelold::VPoint2f_> m_meshPoints;

    int m_lastFaceDraws = 0;
};

}  // namespace VQE
