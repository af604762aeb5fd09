#include "effect/Features/Brush2D/filter/Brush2DCanvasFilter.h"

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"

namespace VQE {

namespace {

constexpr int32_t kCompositing = 2;

// The frame with the brush painted over it; the frame keeps its alpha.
const char* const kFragmentShader = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform sampler2D brushTexture;
void main() {
    vec4 frame = texture2D(inputImageTexture1, textureCoordinate);
    vec4 brush = texture2D(brushTexture, textureCoordinate);
    gl_FragColor = vec4(mix(frame.rgb, brush.rgb, brush.a), frame.a);
}
)";

}  // namespace

Brush2DCanvasFilter::Brush2DCanvasFilter()
    : m_brush(std::make_unique<Brush2DFilter>(kCompositing, false, true, false)) {
    m_className = "Brush2DCanvasFilter";
    setTag(TYPE_NAME);
    m_fragmentShader = kFragmentShader;
    m_brush->setEnabled(true);
}

Brush2DCanvasFilter::~Brush2DCanvasFilter() = default;

void Brush2DCanvasFilter::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    VQEImageProcessFilter::InitEventSystem(eventSystem);
    m_brush->InitEventSystem(eventSystem);
}

bool Brush2DCanvasFilter::prepareDraw(VRC::CBundle&) {
    // The app's brush calls arrive on its own thread.
    std::lock_guard<std::recursive_mutex> lock(m_brush->mutex());
    m_brush->attachRenderEngine(getRenderEngine());
    m_brush->setViewport(getViewport());
    m_brush->render();
    bool added = false;
    updateSampler("brushTexture", m_brush->getOutputTexture(), added);
    return true;
}

}  // namespace VQE
