#pragma once
// Copies one texture into another for the makeup: over the whole target (the
// target is cleared first) or over a mesh, through a matrix, leaving the
// target's other pixels as they were.  The makeup filter owns one and shares
// it with its parts; it makes the untouched copies of the frame, and parts
// use it to copy their input into their output before drawing on it.
//
// The texture coordinate follows the transformed position, so a mesh drawn
// through a matrix copies the source pixels under where it lands.  Frame
// thread only; the engine is not owned.

#include <cstdint>
#include <string>
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"

namespace VRC {
class Program;
class RenderEngine;
class RenderObject;
class RenderPipelineSingleAtt;
class RenderState;
class Texture;
}  // namespace VRC

namespace VQE {

class BackgroundV2Filter {
public:
    BackgroundV2Filter();
    ~BackgroundV2Filter();
    BackgroundV2Filter(const BackgroundV2Filter&) = delete;
    BackgroundV2Filter& operator=(const BackgroundV2Filter&) = delete;

    void setRenderEngine(VRC::RenderEngine* engine) { m_renderEngine = engine; }
    void setResourcePath(const std::string& path) { m_resourcePath = path; }

    bool initialize();
    // Without a mesh: clears target and fills it with source (the matrix is
    // not used).  With a mesh: draws the mesh through the matrix only.
    // False without an engine, a source or a target.
    bool draw(VRC::Texture* source, VRC::Texture* target, const VRC::SharePtr<VRC::RenderObject>& mesh,
              const VRC::Mat4& matrix);
    // draw with a mesh of these positions and triangles.
    bool drawRect(VRC::Texture* source, VRC::Texture* target, const std::vector<VRC::Vec2>& positions,
                  const std::vector<uint16_t>& indices, const VRC::Mat4& matrix);

    bool isInit() const { return m_isInit; }
    const std::string& getClassName() const { return m_className; }

private:
    bool drawMesh(VRC::Texture* source, VRC::Texture* target, VRC::RenderObject* mesh, const VRC::Mat4& matrix);

    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_renderPipeline;
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    // The mesh of drawRect, refilled per call so its buffers are made once.
    VRC::SharePtr<VRC::RenderObject> m_rectObject;
    VRC::SharePtr<VRC::RenderState> m_renderState;
    VRC::RenderEngine* m_renderEngine = nullptr;
    std::string m_resourcePath;
    VRC::SharePtr<VRC::Program> m_program;
    VRC::Mat4 m_mvp;
    bool m_isInit = false;
    std::string m_className = "BackgroundV2Filter";
};

}  // namespace VQE
