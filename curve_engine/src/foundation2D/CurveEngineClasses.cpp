// The engine's own classes, registered once from the registry's first use.
// Later parts of the engine add their classes here; modules above it
// register theirs with their own CurveRegAgent objects.
#include "curve_engine/src/animation/AnimComponents2D.h"
#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/animation/AnimSystem.h"
#include "curve_engine/src/animation/AnimTransform2D.h"
#include "curve_engine/src/foundation2D/Canvas.h"
#include "curve_engine/src/foundation2D/CurveRegistry.h"
#include "curve_engine/src/foundation2D/RectTransform.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "curve_engine/src/foundation2D/component/GeneralEffectRenderer.h"
#include "curve_engine/src/foundation2D/component/GeneralEffectSystem.h"
#include "curve_engine/src/foundation2D/component/Magnifier2D.h"
#include "curve_engine/src/foundation2D/component/Material2DSystem.h"
#include "curve_engine/src/foundation2D/component/Point2DSprite.h"
#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"
#include "curve_engine/src/foundation2D/component/SRTParser.h"
#include "curve_engine/src/foundation2D/component/SpriteMeshRenderer.h"
#include "curve_engine/src/foundation2D/component/SpriteSystem.h"

namespace CurveEngine {

namespace {

template <class T>
void registerClass() {
    CurveRegAgent<T> agent(&createCurveObject<T>);
}

// The camera is created zero-filled: its matrices are all zeros until used.
Camera2D* createCamera2D() { return new Camera2D(); }

}  // namespace

void registerCurveEngineClasses() {
    registerClass<Transform2D>();
    registerClass<RectTransform>();
    CurveRegAgent<Camera2D> camera(&createCamera2D);
    registerClass<BoundingBox2D>();
    registerClass<Canvas>();
    registerClass<SpriteRenderer>();
    registerClass<SpriteMeshRenderer>();
    registerClass<Point2DSprite>();
    registerClass<Magnifier2D>();
    registerClass<GeneralEffectRenderer>();
    registerClass<SRTParser>();
    registerClass<AnimTransform2D>();
    registerClass<Move2DAnimComponent>();
    registerClass<Rotate2DAnimComponent>();
    registerClass<Scale2DAnimComponent>();
    registerClass<SpriteAlphaAnimComponent>();
    registerClass<RenderSystem2D>();
    registerClass<SpriteSystem>();
    registerClass<GeneralEffectSystem>();
    registerClass<Material2DSystem>();
    registerClass<AnimSystem>();
    registerClass<AnimatorComponent>();
    registerClass<Animation2DSystem>();
}

}  // namespace CurveEngine
