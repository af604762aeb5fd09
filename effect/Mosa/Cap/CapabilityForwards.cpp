#include "effect/Mosa/Cap/CapabilityForwards.h"

#include <utility>

#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/Mosa/Cap/TextCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

template <class Cap>
Cap* currentCap(const char* name) {
    VQEContext* ctx = VQEContext::instance();
    Cap* cap = ctx ? ctx->getCapAs<Cap>(name) : nullptr;
    if (!cap) VQE_LOG(6, "EffectManager: no %s in the current context", name);
    return cap;
}

// Calls fn(cap) on the current render-cache capability, or answers `fallback`.
template <class Fn, class R = decltype(std::declval<Fn>()(std::declval<RenderCacheCap&>()))>
R onRenderCache(Fn fn, R fallback = R()) {
    RenderCacheCap* cap = CapabilityForwards::currentRenderCacheCap();
    return cap ? fn(*cap) : fallback;
}

template <class Fn, class R = decltype(std::declval<Fn>()(std::declval<TextCap&>()))>
R onText(Fn fn, R fallback = R()) {
    TextCap* cap = CapabilityForwards::currentTextCap();
    return cap ? fn(*cap) : fallback;
}

// The same for operations without a result.
template <class Fn>
void onRenderCacheVoid(Fn fn) {
    if (RenderCacheCap* cap = CapabilityForwards::currentRenderCacheCap()) fn(*cap);
}
template <class Fn>
void onTextVoid(Fn fn) {
    if (TextCap* cap = CapabilityForwards::currentTextCap()) fn(*cap);
}

}  // namespace

RenderCacheCap* CapabilityForwards::currentRenderCacheCap() { return currentCap<RenderCacheCap>(kRenderCacheCap); }
TextCap* CapabilityForwards::currentTextCap() { return currentCap<TextCap>(kTextCap); }
DuetCap* CapabilityForwards::currentDuetCap() {
    return dynamic_cast<DuetCap*>(currentCap<DuetCapInterface>(kDuetCap));
}

// ---------------------------------------------------------------- "DuetCap"

int32_t CapabilityForwards::getDuetWidth() {
    DuetCap* cap = currentDuetCap();
    return cap ? cap->getDuetWidth() : 0;
}
int32_t CapabilityForwards::getDuetHeight() {
    DuetCap* cap = currentDuetCap();
    return cap ? cap->getDuetHeight() : 0;
}
std::vector<VRC::Vec4> CapabilityForwards::getDuetStickerForbid() {
    DuetCap* cap = currentDuetCap();
    return cap ? cap->getDuetStickerForbid() : std::vector<VRC::Vec4>();
}
void CapabilityForwards::setDuetStickerForbid(const std::vector<VRC::Vec4>& rectangles) {
    if (DuetCap* cap = currentDuetCap()) cap->setDuetStickerForbid(rectangles);
}
void CapabilityForwards::setDuetMode(int32_t mode) {
    if (DuetCap* cap = currentDuetCap()) cap->setDuetMode(mode);
}
int32_t CapabilityForwards::getDuetMode() {
    DuetCap* cap = currentDuetCap();
    return cap ? cap->getDuetMode() : 0;
}
void CapabilityForwards::setDuetTouchTransform(const VRC::Mat3& transform) {
    if (DuetCap* cap = currentDuetCap()) cap->setDuetTouchTransform(transform);
}
VRC::Mat3 CapabilityForwards::getDuetTouchTransform() {
    DuetCap* cap = currentDuetCap();
    return cap ? cap->getDuetTouchTransform() : VRC::Mat3::IDENTITY;
}

VRC::Texture* CapabilityForwards::createRenderCacheTexture(const std::string& key, int32_t width, int32_t height) {
    return onRenderCache([&](RenderCacheCap& c) { return c.createRenderCacheTexture(key, width, height); });
}
void CapabilityForwards::setRenderCacheTexture(const std::string& key, const std::string& path) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheTexture(key, path); });
}
void CapabilityForwards::setRenderCacheTextureResizeSafe(const std::string& key, const std::string& path) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheTextureResizeSafe(key, path); });
}
bool CapabilityForwards::setRenderCacheTextureWithBuffer(const std::string& key, const vqe_image_t* image) {
    return onRenderCache([&](RenderCacheCap& c) { return c.setRenderCacheTextureWithBuffer(key, image); });
}
void CapabilityForwards::setRenderCacheIntValue(const std::string& key, int32_t value) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheIntValue(key, value); });
}
int32_t CapabilityForwards::getRenderCacheIntValue(const std::string& key) {
    return onRenderCache([&](RenderCacheCap& c) { return c.getRenderCacheIntValue(key); });
}
void CapabilityForwards::setRenderCacheIntArray(const std::string& key, const std::vector<int32_t>& value) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheIntArray(key, value); });
}
std::vector<int32_t> CapabilityForwards::getRenderCacheIntArray(const std::string& key) {
    return onRenderCache([&](RenderCacheCap& c) { return c.getRenderCacheIntArray(key); });
}
void CapabilityForwards::setRenderCacheFloatArray(const std::string& key, const std::vector<float>& value) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheFloatArray(key, value); });
}
void CapabilityForwards::setRenderCacheFloat(const std::string& key, float value) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheFloat(key, value); });
}
float CapabilityForwards::getRenderCacheFloat(const std::string& key) {
    return onRenderCache([&](RenderCacheCap& c) { return c.getRenderCacheFloat(key); });
}
void CapabilityForwards::setRenderCacheStringValue(const std::string& key, const std::string& value) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheStringValue(key, value); });
}
std::string CapabilityForwards::getRenderCacheStringValue(const std::string& key) {
    return onRenderCache([&](RenderCacheCap& c) { return c.getRenderCacheStringValue(key); });
}
void CapabilityForwards::setRenderCacheBundle(const std::string& key, const VRC::CBundle& value) {
    onRenderCacheVoid([&](RenderCacheCap& c) { c.setRenderCacheBundle(key, value); });
}
VRC::CBundle CapabilityForwards::getRenderCacheBundle(const std::string& key) {
    return onRenderCache([&](RenderCacheCap& c) { return c.getRenderCacheBundle(key); });
}
vqe_rectf_t CapabilityForwards::getRenderCacheSize(const std::string& key) {
    return onRenderCache([&](RenderCacheCap& c) { return c.getRenderCacheSize(key); });
}

bool CapabilityForwards::getFontStatus() {
    return onText([](TextCap& c) { return c.getFontStatus(); });
}
bool CapabilityForwards::getSRTStatus() {
    return onText([](TextCap& c) { return c.getSRTStatus(); });
}
void CapabilityForwards::swapSRTIndex() {
    onTextVoid([](TextCap& c) { c.swapSRTIndex(); });
}
const vqe_srt_data_st* CapabilityForwards::getSRTData() {
    return onText([](TextCap& c) { return c.getSRTData(); });
}
TextCap::SrtCopy CapabilityForwards::copySRTData() {
    TextCap* cap = currentTextCap();
    return cap ? cap->copySRTData() : TextCap::SrtCopy();
}
std::string CapabilityForwards::inputText() {
    return onText([](TextCap& c) { return c.inputText(); });
}
void CapabilityForwards::getFontPath(std::string& path, int32_t& faceIndex) {
    onTextVoid([&](TextCap& c) { c.getFontPath(path, faceIndex); });
}
std::string CapabilityForwards::getFontPath() {
    return onText([](TextCap& c) { return c.getFontPath(); });
}
int32_t CapabilityForwards::getFontFaceIndex() {
    return onText([](TextCap& c) { return c.getFontFaceIndex(); });
}
const char* CapabilityForwards::getInputText() {
    return onText([](TextCap& c) { return c.getInputText(); });
}
vqe_text_content_st* CapabilityForwards::getTextContent(vqe_text_content_st* out) {
    return onText([&](TextCap& c) { return c.getTextContent(out); });
}
int32_t CapabilityForwards::getTextMaxCount() {
    return onText([](TextCap& c) { return c.getTextMaxCount(); }, -1);
}

}  // namespace VQE
