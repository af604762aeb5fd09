#pragma once
// The chain node of the Pomel face distortion: redraws the frame through a
// deformed triangle mesh per face (366 face vertices from the Pomel face
// points, plus the four frame corners, whose two triangles come first so the
// frame outside the faces is the input).  Several faces are chained through
// two work textures: every face but the last renders into one that the next
// face reads, the last into the output.
//
// The organ values come from the package's organs file and the intensity
// keys; a global intensity, or one per face ID while a face is selected,
// scales them.  The points and organs files are read once per filter object.
// Frame thread only; no locks.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionPomel/PomelFacePoints.h"
#include "effect/Features/FaceDistortionV3/FaceWarpFilter.h"

struct AIFaceInfoBase;
struct algorithm_result_face_st;

namespace VQE {

// One selected face and its intensity.
struct IDAdjust_pomel {
    int32_t faceId;
    float intensity;
};

class FaceDistortionPomelFilter : public FaceWarpFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceDistortionPomel";
    static constexpr int kOrganCount = namespace_pomel::Lmfiveorgan::kCount;
    static constexpr int kFaceVertices = namespace_pomel::facepoints::kVertexCount;  // 366
    static constexpr int kVertexCount = kFaceVertices + 4;                            // with the corners
    // The face result holds this many faces.
    static constexpr int kMaxFaceSlots = 10;

    FaceDistortionPomelFilter();
    ~FaceDistortionPomelFilter() override;
    // The record's "rtReuseFlag" decides whether the node may lend its output.
    void setParam(vqe_protocol_param_st* param) override;

    const char* getClassName() const override { return "FaceDistortionPomelFilter"; }

    // Filter overrides.
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }

    void setCurrentFaceID(int id);
    void setAdjustAllIntensity(float x);
    // True when nothing would be deformed (false before initialisation).
    bool allIsZero();
    // Drops the intensity nodes of faces not among the first maxFaceNum faces.
    void updateFaceList(const algorithm_result_face_st& faces);
    // Hands the deformer the organ values as scaled for this face.
    void updateFacePointByFaceID(int faceId);
    // Computes and uploads the mesh of one face (pixels of a w x h image).
    void updateVertex(const AIFaceInfoBase& face, int width, int height);

    // The file readers; both keep what parsed and stop at the first item that
    // does not; false when the file cannot be opened.
    static bool readPointsFile(const std::string& path, std::vector<namespace_pomel::RepresentInfo_st>& out);
    static bool readOrgansFile(const std::string& path, float* organValues, int32_t& eyeType);

    // Reads the package's files named by the configuration record; runs once
    // per filter (the first initialisation calls it), later calls do nothing.
    void loadFiles() override;

    // The index list: the two corner triangles, then the face mesh.
    static const std::vector<uint16_t>& indices();
    static const char* warpVertexShader();
    static const char* warpFragmentShader();

    // State, for the feature and tests.
    float* organValues() { return m_organValues; }
    const float* organFactors() const { return m_organFactors; }
    int32_t getEyeType() const { return m_eyeType; }
    int32_t getCurrentFaceId() const { return m_currentFaceId; }
    float getGlobalIntensity() const { return m_globalIntensity; }
    const std::list<IDAdjust_pomel>& getFaceIntensities() const { return m_faceIntensities; }
    const std::vector<namespace_pomel::RepresentInfo_st>& getRepresentInfos() const { return m_representInfos; }
    int32_t getMaxFaceNum() const { return m_maxFaceNum; }
    bool filesLoaded() const { return m_filesLoaded; }
    const namespace_pomel::facepoints& getDeformer() const { return m_deformer; }
    const namespace_pomel::BasicMeshVertex_* getVertices() const { return m_vertices; }
    // What the last draw did: faces drawn into the work textures, faces drawn
    // into the output, and how often the work textures were refreshed.
    int getLastPingPongDraws() const { return m_lastPingPongDraws; }
    int getLastOutputDraws() const { return m_lastOutputDraws; }
    int getCacheUpdates() const { return m_cacheUpdates; }
    int getInitializations() const { return m_initializations; }

private:
    bool createGlObjects() override;
    void pingPangRender();
    void updatePingPangCache();
    void replayParameters() override;
    void setWarpInput(VRC::Texture* texture);

    float m_organValues[kOrganCount] = {};
    float m_organFactors[kOrganCount];
    int32_t m_eyeType = 2;
    int32_t m_currentFaceId = -1;
    float m_globalIntensity = 1.0f;
    std::list<IDAdjust_pomel> m_faceIntensities;
    std::vector<namespace_pomel::RepresentInfo_st> m_representInfos;
    int32_t m_maxFaceNum = 3;
    namespace_pomel::facepoints m_deformer;
    namespace_pomel::BasicMeshVertex_ m_vertices[kVertexCount] = {};

    int m_lastPingPongDraws = 0;
    int m_lastOutputDraws = 0;
    int m_cacheUpdates = 0;
    int m_initializations = 0;
};

}  // namespace VQE
