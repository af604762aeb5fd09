#pragma once
// The filter of "Snow": snowflakes fall over the frame and settle on the
// edges of what the camera sees.  Each frame a quarter-size edge map of the
// input is computed on the GPU (a luminance pass, then a gradient pass) and
// read back; a flake whose cells in its falling direction sum to a strong
// edge stops there and deposits on the map, so later flakes pile up on it.
// Flakes melt in the last second of their lifetime.  The falling direction
// follows the frame orientation o ("frameOrient"): +y for 0, +x for 1, -y
// for 2, -x for 3, in normalised output coordinates (y = 0 is the first row
// the GL output holds, as is row 0 of the edge map).
//
// The simulation (spawning, landing, moving, the mesh) needs no GL and runs
// on whatever edge image it holds, so it can be driven directly.  Frame
// thread only.

#include <cstdint>
#include <list>
#include <random>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VRC {
class RenderCommand;
class RenderObject;
class RenderState;
class Texture;
}  // namespace VRC

namespace VQE {

struct vqe_filter_snow_st;

// One flake, in normalised output coordinates.
struct SnowFlake_st {
    float x = 0.f, y = 0.f;  // lower corner of the quad
    float life = 0.f;        // seconds left
    float vx = 0.f, vy = 0.f;
    float scale = 1.f;       // 0.3 .. 1.3
    float width = 0.f, height = 0.f;
};

class SnowFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "Snow";
    static constexpr int kMaxFlakes = 1800;
    static constexpr float kGravity = 4.f;
    static constexpr float kBaseWidth = 30.f;
    static constexpr float kBaseHeight = 20.f;
    static constexpr int kLandingSum = 412;

    SnowFilter();
    ~SnowFilter() override;

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    // Read-back, time step, simulation and mesh of one frame.
    void updateVertex(VRC::CBundle& bundle);

    // ---- the simulation
    // Parameters from the record, the output size (edge map P x Q = W/4 x H/4);
    // empties the carry and switches accumulation on.
    void setUpSimulation(int outputWidth, int outputHeight);
    void seed(uint32_t value) { m_random.seed(value == 0 ? 1u : value); }
    SnowFlake_st createSnowFlake(int o);
    bool onEdge(const SnowFlake_st& flake, int o);
    int getEdgeValue(int x, int y, int o) const;
    void setEdgeValue(int x, int y, int o, int amount);
    void additionEdge(int x, int y, float scale, int o);
    // Steps 2 to 5 of a frame: ages, culls, spawns, sorts, lands or moves
    // every flake and rebuilds the mesh.
    void step(float dt, int o);
    // The edge image (P x Q RGBA bytes); empty until the first read-back.
    void setEdgeImage(const std::vector<uint8_t>& rgba) { m_edge = rgba; }
    const std::vector<uint8_t>& edgeImage() const { return m_edge; }
    int edgeWidth() const { return m_edgeWidth; }
    int edgeHeight() const { return m_edgeHeight; }
    std::list<SnowFlake_st>& flakes() { return m_flakes; }
    float carry() const { return m_carry; }
    const std::vector<VRC::Vec3>& positions() const { return m_positions; }
    const std::vector<VRC::Vec2>& uvs() const { return m_uvs; }
    // A fixed time step in place of the wall clock (0: the clock).
    void setFixedTimeStep(float seconds) { m_fixedStep = seconds; }

private:
    bool initializeGl();
    bool readBackEdges();
    double nowMs() const;

    // Parameters.
    float m_velocityX = 400.f, m_velocityRX = 200.f, m_velocityY = 0.f, m_mass = 4.f, m_melt = 5.f;
    int m_width = 0, m_height = 0;
    float m_carry = 0.f;
    bool m_accumulation = true;
    std::list<SnowFlake_st> m_flakes;
    std::vector<SnowFlake_st*> m_sorted;
    std::minstd_rand m_random;
    int m_edgeWidth = 0, m_edgeHeight = 0;
    std::vector<uint8_t> m_edge;
    double m_lastUpdateMs = 0.0;
    float m_fixedStep = 0.f;
    std::vector<VRC::Vec3> m_positions;
    std::vector<VRC::Vec2> m_uvs;

    // GL.
    bool m_glReady = false;
    VRC::SharePtr<VRC::Texture> m_snowImage;
    VRC::SharePtr<VRC::Texture> m_lumaTexture, m_edgeTexture;
    VRC::SharePtr<VRC::RenderCommand> m_lumaPass, m_edgePass;
    VRC::SharePtr<VRC::RenderState> m_lumaState, m_flakeState;
};

}  // namespace VQE
