#include "effect/Features/2DStickerV3/Sticker2DV3Feature.h"

#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"
#include "effect/Features/2DStickerV3/parser/Sticker2DV3Parser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

Sticker2DV3Feature::Sticker2DV3Feature() { m_type = FEATURE_TYPE; }

Sticker2DV3Feature::~Sticker2DV3Feature() = default;

bool Sticker2DV3Feature::registerFeature() {
    VQEFilterFactory::registerFilter(FEATURE_TYPE, []() -> VQEFilter* { return new Sticker2DV3Filter(); });
    return Sticker2DV3Parser::registerParser();
}

VQEProtocol* Sticker2DV3Feature::getRenderProtocol() { return m_protocol.get(); }

Sticker2DV3Filter* Sticker2DV3Feature::filter() const { return dynamic_cast<Sticker2DV3Filter*>(m_protocol.get()); }

void Sticker2DV3Feature::playClip(const char* entity, const char* clip, int ignored, float loops) {
    if (Sticker2DV3Filter* f = filter()) f->animationPlay(entity, clip, ignored, loops);
}

void Sticker2DV3Feature::playClipFromTo(const char* entity, const char* clip, int from, int to, float loops,
                                        bool reverse) {
    if (Sticker2DV3Filter* f = filter()) f->animationPlayFromTo(entity, clip, from, to, loops, reverse);
}

void Sticker2DV3Feature::resumeClip(const char* entity, const char* clip, bool resume) {
    if (Sticker2DV3Filter* f = filter()) f->animationResume(entity, clip, resume);
}

void Sticker2DV3Feature::resetClip(const char* entity, const char* clip) {
    if (Sticker2DV3Filter* f = filter()) f->animationReset(entity, clip);
}

void Sticker2DV3Feature::appearClip(const char* entity, const char* clip, bool appear) {
    if (Sticker2DV3Filter* f = filter()) f->animationAppear(entity, clip, appear);
}

void Sticker2DV3Feature::setHideWhenPlayEnd(const char* entity, const char* clip, bool hide) {
    if (Sticker2DV3Filter* f = filter()) f->setAnimationHideWhenPlayEnd(entity, clip, hide);
}

bool Sticker2DV3Feature::setClipRenderCache(const char* entity, const char* clip, const char* key) {
    Sticker2DV3Filter* f = filter();
    if (!f || !entity || !clip || !key) return false;
    return f->setClipRenderCache(entity, clip, key);
}

bool Sticker2DV3Feature::setClipFps(const char* entity, const char* clip, float fps) {
    Sticker2DV3Filter* f = filter();
    return f && f->setClipFps(entity, clip, fps);
}

bool Sticker2DV3Feature::setClipAlpha(const char* entity, const char* clip, float alpha) {
    Sticker2DV3Filter* f = filter();
    return f && f->setClipAlpha(entity, clip, alpha);
}

bool Sticker2DV3Feature::setClipStartPlayTimestamp(const char* entity, const char* clip, double seconds) {
    Sticker2DV3Filter* f = filter();
    return f && f->setStartPlayTimestamp(entity, clip, seconds);
}

void Sticker2DV3Feature::setVertices(const char* entity, const char* clip, int corner, float x, float y) {
    if (Sticker2DV3Filter* f = filter()) f->setVertices(entity, clip, corner, x, y);
}

void Sticker2DV3Feature::unsetVertices(const char* entity, const char* clip) {
    if (Sticker2DV3Filter* f = filter()) f->unsetVertices(entity, clip);
}

std::vector<VRC::Vec2> Sticker2DV3Feature::getVertices(const char* entity, const char* clip) {
    Sticker2DV3Filter* f = filter();
    return f ? f->getVertices(entity, clip) : std::vector<VRC::Vec2>(4, VRC::Vec2(-1.f, -1.f));
}

void Sticker2DV3Feature::seek(const char* entity, const char* clip, int frame) {
    if (Sticker2DV3Filter* f = filter()) f->animationGoToFrame(entity, clip, frame);
}

void Sticker2DV3Feature::updateClipImagePaths(const char* entity, const char* clip, int count,
                                              const std::vector<std::string>& paths) {
    if (Sticker2DV3Filter* f = filter()) f->updateAnimationImagePaths(entity, clip, count, paths);
}

void Sticker2DV3Feature::appearClipByIndex(const char* entity, const char* clip, int index, bool appear) {
    if (Sticker2DV3Filter* f = filter()) f->animationAppearByIndex(entity, clip, index, appear);
}

std::vector<VRC::Vec2> Sticker2DV3Feature::getVerticesByIndex(const char* entity, const char* clip, int index) {
    Sticker2DV3Filter* f = filter();
    return f ? f->getVerticesByIndex(entity, clip, index) : std::vector<VRC::Vec2>();
}

}  // namespace VQE
