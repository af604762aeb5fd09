#pragma once
// The filter of "FaceMeshLandmark": for the chosen faces (at most five) it
// draws the dense face mesh of kind 2 ("3dfacemesh", 153 vertices a face)
// with the package's own program.  Each vertex samples where the mesh lies
// (its texture coordinate is the mesh's own normalised position) and is drawn
// where the face landmarks lie: the outline, nose and lip vertices are pulled
// onto landmarks 0-32, 43-46 and 84-103 by the package's weights.  The
// textures the program samples are render results of other features, taken
// from the effect's render cache each frame.  Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/FaceMeshLandmark/parser/FaceMeshLandmarkParser.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct algorithm_result_face_mesh_st;
struct algorithm_result_face_st;

namespace VQE {

class FaceMeshLandmarkFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceMeshLandmark";
    static constexpr const char* PROGRAM_NAME = "FaceMeshLandmark";
    static constexpr int32_t kMeshKind = 2;
    static constexpr int32_t kVerticesPerFace = 153;
    static constexpr int32_t kMaxFaces = 5;

    FaceMeshLandmarkFilter();
    ~FaceMeshLandmarkFilter() override;

    const char* getClassName() const override { return "FaceMeshLandmarkFilter"; }
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void setParam(vqe_protocol_param_st* param) override;
    void setViewport(const VRC::Viewport& viewport) override;
    void initialize() override;
    // False without drawing when a result is missing, no face is chosen, or
    // the mesh is not of kind 2.
    bool draw(VRC::CBundle& bundle) override;

    const vqe_filter_FaceMeshLandmark_st& config() const { return *m_config; }
    const std::vector<VRC::Vec3>& vertices() const { return m_vertices; }
    const std::vector<VRC::Vec2>& uvs() const { return m_uvs; }
    const std::vector<uint16_t>& indices() const { return m_indices; }
    // Faces drawn by the last draw, in drawing order.
    const std::vector<int32_t>& drawnFaces() const { return m_drawnFaces; }

    // The entries of `faceIds` below `faceCount`, in order, at most five.
    static std::vector<int32_t> chooseFaces(const std::vector<int32_t>& faceIds, int32_t faceCount);
    // Appends face `faceIndex`'s 153 vertices (clip space, z 0) and texture
    // coordinates; false (nothing appended) for a mesh with fewer vertices.
    static bool buildOneFaceMesh(const algorithm_result_face_mesh_st& mesh, const algorithm_result_face_st& faces,
                                 int32_t faceIndex, const vqe_filter_FaceMeshLandmark_st& weights,
                                 std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs);

private:
    // Gives the texture bindings the current render-cache textures; creates
    // them only when `create` (at initialisation).
    void bindCacheTextures(bool create);
    bool buildIndexTemplate(const uint16_t* indices, int32_t count);

    // The record given by setParam (owned by the base), or an empty one.
    vqe_filter_FaceMeshLandmark_st m_emptyConfig;
    const vqe_filter_FaceMeshLandmark_st* m_config = &m_emptyConfig;
    std::vector<VRC::Vec3> m_vertices;
    std::vector<VRC::Vec2> m_uvs;
    std::vector<uint16_t> m_indices;
    std::vector<uint16_t> m_indexTemplate;  // five copies, copy k raised by 153 k
    size_t m_templateCopyLength = 0;
    bool m_templateBuilt = false;
    std::vector<int32_t> m_drawnFaces;
};

}  // namespace VQE
