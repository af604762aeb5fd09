#pragma once
// The filter of a general-effect pixel-loop pass ("PixLoop").  After a
// CPU-algorithm command read the frame back and ran its algorithms, it turns
// the frame's segmentation mask (matting or hair) into a triangle mesh that
// covers the masked area: vertices on the mask's contours, the four frame
// corners and a grid of interior points, each interior point carrying a flow
// vector that shrinks near the contours.  The mesh is published as a
// RCResultPixloopVertex and the letterboxed mask as a texture.  A package
// script can rewrite the mask pixel by pixel with its "maskOperator".
//
// Meshes use 16-bit indices: the sampling step grows until the points fit.
// Frame thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GrabCPUAlgorithm.h"

namespace VQE {

class GrabPixloopFilter : public GrabCPUAlgorithm {
public:
    static constexpr const char* FILTER_TYPE = "PixLoop";
    // The default mask when the frame has none: opaque, 224 rows x 128 columns.
    static constexpr int kDefaultMaskRows = 224;
    static constexpr int kDefaultMaskCols = 128;
    static constexpr size_t kMaxVertices = 65535;

    GrabPixloopFilter();
    ~GrabPixloopFilter() override;

    const char* getClassName() const override { return "GrabPixloopFilter"; }

    void grabAlgorithm(VRC::CBundle& bundle, RenderCache* cache, GFCommandCPUAlgorithm* command) override;

    // Builds the letterboxed RGBA mask; false when there is no frame image.
    bool getMattingResult(GFCommandCPUAlgorithm* command, VRC::CBundle& bundle);
    // Fills the mesh from the mask; false when the mask is empty.
    bool calcVertexPoints(GFCommandCPUAlgorithm* command, std::vector<float>& positions, std::vector<float>& flow,
                          std::vector<uint16_t>& indices);
    void calcFlowDir(GFCommandCPUAlgorithm* command, const std::vector<float>& boundary,
                     const std::vector<float>& interior, const std::vector<float>& weights, std::vector<float>& flow);

    // A command carries every key the mesh needs and a whole "gridSize" >= 1.
    static bool validCommand(const GFCommandCPUAlgorithm& command, int* gridSize = nullptr);

    const GrabCpuImage& maskImage() const { return m_maskImage; }
    void setMaskImage(const GrabCpuImage& image) { m_maskImage = image; }
    // Quarter turns used for the flow ("frameOrient" of the frame).
    void setFrameOrient(int orient) { m_frameOrient = orient; }
    // The sampling step of the last mesh.
    int lastStep() const { return m_lastStep; }

    // The script's maskOperator over every byte of the grey mask, results
    // clamped to 0..255; stops at the first script error, keeping what it
    // reached.
    void applyMaskOperator(uint8_t* grey, size_t count);

private:

    GrabCpuImage m_maskImage;
    int m_frameOrient = 0;
    int m_lastStep = 0;
};

}  // namespace VQE
