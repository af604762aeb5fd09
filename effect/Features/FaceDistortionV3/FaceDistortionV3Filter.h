#pragma once
// The chain node of the face-distortion V3 feature: redraws the frame through
// a deformed triangle mesh per face.  Each vertex carries where it is drawn
// (the deformed point) and where the frame is sampled (the undeformed one),
// so the GPU resamples the image into the new shape; two triangles over the
// frame corners come first, so everything outside the face is the input.
//
// Two profiles, chosen by the package's reshapeType: 1 is the Tolvane profile
// (22 organ controls, optional per-face records), any other value the
// standard one (19 controls, multiplied by per-key factors).  The package's
// points and organs files are read once per filter object, on the first draw.
// Faces are warped one after the other: every face but the last renders into
// a work texture that the next face reads (ping-pong), the last into the
// output.  Frame thread only; no locks.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "render_core/core/BufferDescription.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3FilterInterface.h"
#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"
#include "effect/Features/FaceDistortionV3/Lmfiveorgan.h"
#include "effect/Features/FaceDistortionV3/TolvaneFacepoints.h"
#include "effect/Features/FaceDistortionV3/TolvaneLmfiveorgan.h"
#include "effect/Features/FaceDistortionV3/facepoints.h"

struct AIFaceInfoBase;
struct algorithm_result_face_st;

namespace VRC {
class RenderPipelineSingleAtt;
class RenderTarget;
}  // namespace VRC

namespace VQE {

class FaceDistortionV3Filter : public VQEImageProcessFilter, public FaceDistortionV3FilterInterface {
public:
    static constexpr const char* TYPE_NAME = "FaceDistortionV3";
    static constexpr int kStandardVertices = 294;
    static constexpr int kTolvaneVertices = 315;
    static constexpr int kTolvaneGenerated = 311;
    static constexpr int kStandardIndexCount = 1701;
    static constexpr int kTolvaneIndexCount = 1791;
    // Per-face records and the face result have room for this many faces.
    static constexpr int kMaxFaceSlots = 10;
    // Control points a points file may add to the face mesh.  Packages move a
    // few dozen landmarks, a few hundred at the most; a file past this is
    // broken or hostile and is refused whole (the mesh keeps no control points).
    static constexpr size_t kMaxControlPoints = 4096;

    using TolvaneOrgans = namespace_tolvane_new::Lmfiveorgan_st;

    FaceDistortionV3Filter();
    ~FaceDistortionV3Filter() override;

    const char* getClassName() const override { return "FaceDistortionV3Filter"; }

    // FaceDistortionV3FilterInterface.
    Lmfiveorgan_st* getParamAdjust() override { return &m_paramAdjust; }
    bool allIsZero() override;
    int setIntensity(const std::string& key, float value) override;
    int getIntensity(const std::string& key, float& value) override;

    // Filter overrides.
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void setViewport(const VRC::Viewport& viewport) override;
    void initialize() override;
    // Gives back the hold on work textures lent by the shared pool.
    void clearRTTextureIn() override;

    void setCurrentFaceID(int32_t id);
    // Drops the per-face records of faces no longer among the first
    // maxFaceNum faces of the result.
    void updateFaceList(const algorithm_result_face_st& faces);

    // Takes the profile and limits from the configuration record and reads
    // the points and organs files; runs once per filter (the first draw calls
    // it), later calls do nothing.
    void loadFiles();
    bool filesRead() const { return m_filesRead; }

    // Computes the active profile's mesh of one face into its vertex array
    // (in pixels of a W x H detection image).  False when the face cannot be
    // drawn (an image without size).
    bool updateVertices(const AIFaceInfoBase& face, int width, int height);

    // The file formats.  Both append or fill what parses and stop at the
    // first item that does not; false when the file cannot be opened (or,
    // for points, holds more than kMaxControlPoints: `out` is emptied).
    static bool readPointsFile(const std::string& path, std::vector<RepresentInfo>& out);
    static bool readStandardOrgansFile(const std::string& path, Lmfiveorgan_st& organs, int32_t& eyeType);
    static bool readTolvaneOrgansFile(const std::string& path, TolvaneOrgans& organs, int32_t& eyeType);
    // An organs file whose items come in `order`: entry indices into
    // `values`, kOrganSeparator for a separator character, kOrganEyeType for
    // the integer eye type.  Same reading rules as the two profiles' files.
    static constexpr int kOrganSeparator = -1;
    static constexpr int kOrganEyeType = -2;
    static bool readOrgansInOrder(const std::string& path, const int* order, size_t count, float* values,
                                  int32_t& eyeType);

    // The standard profile's index array: frame quad, then the face mesh.
    static const std::vector<uint16_t>& standardIndices();
    // The Tolvane profile's: frame quad over 311 to 314, then the face mesh.
    static const std::vector<uint16_t>& tolvaneIndices();
    // The active profile's.
    const std::vector<uint16_t>& activeIndices() const { return isTolvane() ? tolvaneIndices() : standardIndices(); }
    int activeVertexCount() const { return isTolvane() ? kTolvaneVertices : kStandardVertices; }

    // The mesh program's sources (for yardsticks that draw the same meshes).
    static const char* meshVertexShader();
    static const char* meshFragmentShader();
    // The mesh's buffer layout: attPosition (3 floats) and attUV (2 floats)
    // interleaved in one stream of stride 20.
    static VRC::BufferLayoutDescription meshLayout();
    const VRC::RenderObject* getMeshObject() const { return m_meshObject.get(); }

    // State, for tests and the feature.
    bool isTolvane() const { return m_reshapeType == 1; }
    int32_t getMaxFaceNum() const { return m_maxFaceNum; }
    float getGlobalIntensity() const { return m_globalIntensity; }
    int32_t getCurrentFaceId() const { return m_currentFaceId; }
    const Lmfiveorgan_st& getFileOrgans() const { return m_fileOrgans; }
    const TolvaneOrgans& getTolvaneOrgans() const { return m_tolvaneOrgans; }
    const std::map<int32_t, TolvaneOrgans>& getPerFaceOrgans() const { return m_perFaceOrgans; }
    const std::vector<RepresentInfo>& getControlPoints() const { return m_controlPoints; }
    int32_t getEyeType() const { return m_eyeType; }
    const facepoints& getStandardGenerator() const { return m_standardGenerator; }
    const namespace_tolvane_new::facepoints& getTolvaneGenerator() const { return m_tolvaneGenerator; }
    int32_t getTolvaneEyeType() const { return m_tolvaneEyeType; }
    const BasicMeshVertex* getVertices() const { return m_vertices; }
    // Faces warped by the last draw.
    int getLastFaceDraws() const { return m_lastFaceDraws; }
    bool hasGlObjects() const;
    VRC::Texture* getWorkTexture(int i) const { return i >= 0 && i < 2 ? m_workTextures[i].get() : nullptr; }

private:
    bool initMesh();
    void releaseMesh();
    bool ensureWorkTextures();
    // The record keyed writes go to (and reads come from) in the Tolvane profile.
    TolvaneOrgans& tolvaneTarget(bool faceIdKey);
    void passThrough(VRC::CBundle& bundle);
    void replayIntensities();
    // The vertex array as a new stream of the mesh layout, given to the mesh.
    void uploadVertices(int vertexCount);

    float m_globalIntensity = 1.0f;
    // Standard profile.
    facepoints m_standardGenerator;
    Lmfiveorgan_st m_fileOrgans;
    Lmfiveorgan_st m_paramAdjust;
    int32_t m_eyeType = 2;
    // Tolvane profile.
    namespace_tolvane_new::facepoints m_tolvaneGenerator;
    TolvaneOrgans m_tolvaneOrgans;
    TolvaneOrgans m_keyScale;
    int32_t m_tolvaneEyeType = 2;
    int32_t m_cheekBoneType = 1;
    int32_t m_jawBoneType = 1;
    int32_t m_currentFaceId = -1;
    std::map<int32_t, TolvaneOrgans> m_perFaceOrgans;

    std::vector<RepresentInfo> m_controlPoints;
    BasicMeshVertex m_vertices[kTolvaneVertices] = {};

    int32_t m_reshapeType = 0;
    int32_t m_adjustType = 0;
    int32_t m_maxFaceNum = 3;
    bool m_filesRead = false;

    // Render objects.
    VRC::SharePtr<VRC::Texture> m_workTextures[2];
    VRC::SharePtr<VRC::RenderTarget> m_workTargets[2];
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_workPipeline;
    VRC::SharePtr<VRC::RenderState> m_meshState;
    VRC::SharePtr<VRC::RenderObject> m_meshObject;
    VRC::BufferLayoutDescription m_meshLayout;
    bool m_meshReady = false;
    int m_width = 0;
    int m_height = 0;
    int m_initWidth = 0;
    int m_initHeight = 0;
    int m_lastFaceDraws = 0;
};

}  // namespace VQE
