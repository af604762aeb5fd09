#pragma once
// The chain node of the face stretch: redraws the frame through a 47 x 81
// mesh whose vertex stage computes, per vertex, a similarity
// moving-least-squares warp from up to 256 control vectors (source ->
// destination, in display pixels) plus the four fixed frame corners.  Each
// frame the template's stretch pairs are carried onto the live face
// (FaceControl) and blended from source towards destination by intensity x
// rate.  Without controls the mesh samples the frame where it lies, so the
// frame passes unchanged.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/FaceStretch/FaceControl.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VRC {
class RenderObject;
}

namespace VQE {

class FaceStretchFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceStretchCommon";
    static constexpr int kMaxControls = 256;
    static constexpr int kMeshColumns = 47;
    static constexpr int kMeshRows = 81;

    FaceStretchFilter();
    ~FaceStretchFilter() override;

    const char* getClassName() const override { return "FaceStretchFilter"; }
    int32_t checkResExistOrLoaded() override { return 256; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    int setIntensity(float value) {
        m_intensity = value;
        return 0;
    }
    // Wins over the package's index, also when set before the first frame.
    int setIndex(int index) {
        m_faceIndex = index;
        m_indexSet = true;
        return 0;
    }
    void setDirty() { m_dirty = true; }
    // Shared handles on the point lists (scripts edit the template lists).
    const std::shared_ptr<std::vector<VRC::Vec2>>& getStretchP() const { return m_stretchP; }
    const std::shared_ptr<std::vector<VRC::Vec2>>& getStretchQ() const { return m_stretchQ; }
    const std::shared_ptr<std::vector<VRC::Vec2>>& getTemplateP() const { return m_templateP; }
    const std::shared_ptr<std::vector<VRC::Vec2>>& getTemplateQ() const { return m_templateQ; }

    // State, for tests and yardsticks.
    bool isValid() const { return m_valid; }
    bool isDirty() const { return m_dirty; }
    int getControlCount() const { return m_ctrlCount; }
    int getMaxControlCount() const { return m_maxCtrlCount; }
    const VRC::Vec4* getControlVectors() const { return m_ctrlVec; }
    float getUWidth() const { return m_uWidth; }
    float getUHeight() const { return m_uHeight; }
    const std::vector<VRC::Vec3>& meshPositions() const { return m_meshPositions; }
    const std::vector<VRC::Vec2>& meshUVs() const { return m_meshUVs; }
    const std::vector<uint16_t>& meshIndices() const { return m_meshIndices; }
    FaceControl& faceControl() { return m_faceControl; }

    // The program's sources for a given maximum control count.
    static std::string vertexShaderSource(int maxControls);
    static const char* fragmentShaderSource();
    // Uniform vectors the warp's vertex stage declares for a maximum control
    // count, one per vector, scalar or array element.
    static int vertexUniformVectors(int maxControls);

    // The warp of the vertex stage on the CPU: where the mesh vertex at `uv`
    // (0..1) samples the frame, in 0..1.  On a device whose vertex stage
    // cannot hold the controls, the filter computes this per mesh vertex and
    // draws the mesh with a plain textured program.
    VRC::Vec2 warpedUV(const VRC::Vec2& uv) const;
    // Whether the warp runs on the CPU (decided when the filter initialises).
    bool warpsOnCpu() const { return m_cpuWarp; }

private:
    void buildMesh();
    // Reads the configuration record into the filter's state and the template.
    void loadConfiguration();
    // Carries the template onto the face of this frame; false when there is no face to follow.
    bool updateControls(VRC::CBundle& bundle, int displayWidth, int displayHeight);
    void setWarpUniforms();
    // The mesh drawn with the warp computed on the CPU per vertex.
    void drawCpuWarp();

    VRC::Vec4 m_ctrlVec[kMaxControls];
    int m_ctrlCount = 0;
    int m_pairCount = 0;
    std::shared_ptr<std::vector<VRC::Vec2>> m_templateP;
    std::shared_ptr<std::vector<VRC::Vec2>> m_templateQ;
    std::shared_ptr<std::vector<VRC::Vec2>> m_stretchP;
    std::shared_ptr<std::vector<VRC::Vec2>> m_stretchQ;
    std::vector<VRC::Vec2> m_face295;
    std::vector<VRC::Vec2> m_face180;
    std::vector<VRC::Vec2> m_faceOther;  // 106 or 76 points
    int m_normalized = 1;
    int m_type = 0;
    int m_width = 1;
    float m_xScale = 1.0f;
    int m_height = 1;
    float m_yScale = 1.0f;
    int m_faceIndex = 0;
    float m_rate = 1.0f;
    float m_uWidth = 1.0f;
    float m_uHeight = 1.0f;
    FaceControl m_faceControl;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    float m_intensity = 1.0f;
    bool m_valid = false;
    bool m_dirty = false;
    int m_maxCtrlCount = kMaxControls;
    std::vector<VRC::Vec3> m_meshPositions;
    std::vector<VRC::Vec2> m_meshUVs;
    std::vector<uint16_t> m_meshIndices;
    bool m_samplerAdded = false;
    bool m_indexSet = false;
    bool m_cpuWarp = false;
    VRC::SharePtr<VRC::RenderObject> m_cpuMesh;
    std::vector<VRC::Vec2> m_cpuUVs;
};

}  // namespace VQE
