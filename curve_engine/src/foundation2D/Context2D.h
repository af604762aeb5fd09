#pragma once
// The small records systems hand to components: the frame's scene clock, and
// what a view draws with.

namespace VRC {
class RenderEngine;
class RenderPipeline;
}  // namespace VRC

namespace CurveEngine {

class Scene2D;
class Camera2D;

struct FrameContext2D {
    double time = 0.0;  // the scene clock, seconds
    Scene2D* scene = nullptr;
};

struct RenderContext2D {
    VRC::RenderEngine* renderEngine = nullptr;
    Camera2D* camera = nullptr;
    VRC::RenderPipeline* pipeline = nullptr;
};

}  // namespace CurveEngine
