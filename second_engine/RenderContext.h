#pragma once
// What a render phase is given for one view: the time, the camera, the engine
// commands go to and the pipeline the view renders into.

namespace VRC {
class RenderEngine;
class RenderPipeline;
}  // namespace VRC

namespace QuorEngine {

class Camera;

struct RenderContext {
    double elapsedTime = 0.0;  // the viewer's accumulated time before this frame, seconds
    Camera* camera = nullptr;
    VRC::RenderEngine* renderEngine = nullptr;
    VRC::RenderPipeline* pipeline = nullptr;
};

}  // namespace QuorEngine
