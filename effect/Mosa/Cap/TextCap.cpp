#include "effect/Mosa/Cap/TextCap.h"

#include <cstring>

#include "effect/base/CapabilityNames.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffect.h"

namespace VQE {

namespace {

// Calls fn on each effect and then on each of its features, in order.
template <class Fn>
void forEachEffectAndFeature(const std::vector<VQEEffect*>& effects, Fn fn) {
    for (VQEEffect* effect : effects) {
        fn(static_cast<LuaEventBase*>(effect));
        for (VQEBaseFeature* feature : effect->getFeatures())
            if (feature) fn(static_cast<LuaEventBase*>(feature));
    }
}

template <class Fn>
void forEachFeature(const std::vector<VQEEffect*>& effects, Fn fn) {
    for (VQEEffect* effect : effects)
        for (VQEBaseFeature* feature : effect->getFeatures())
            if (feature) fn(feature);
}

}  // namespace

TextCap::TextCap() = default;

TextCap::~TextCap() {
    clearSlot(m_slots[0]);
    clearSlot(m_slots[1]);
}

// ---------------------------------------------------------------- bitmaps

int32_t TextCap::setGenerateBitmapFunc(vqe_generate_bitmap_func utf8, vqe_generate_bitmap_utf32_func utf32,
                                       void* userData) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_utf8 = utf8;
    m_utf32 = utf32;
    m_userData = userData;
    return 0;
}

int32_t TextCap::setGenerateTextBitmapFunc(vqe_generate_bitmap_func utf8, void* userData) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_utf8 = utf8;
    m_userData = userData;
    return 0;
}

int32_t TextCap::generateBitmap(unsigned char** bitmap, int* width, int* height, int* extra, const char* text,
                                int length, const vqe_text_layout_st& layout) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (!m_utf8 || !m_userData) return -1;
    return m_utf8(m_userData, bitmap, width, height, extra, text, length, layout);
}

int32_t TextCap::generateBitmapUTF32(unsigned char** bitmap, int* width, int* height, int* extra,
                                     const uint32_t* text, int length, const vqe_text_layout_st& layout) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (!m_utf32 || !m_userData) return -1;
    return m_utf32(m_userData, bitmap, width, height, extra, text, length, layout);
}

// ---------------------------------------------------------------- font

void TextCap::setFontPath(const std::string& path, int32_t faceIndex) {
    std::lock_guard<std::mutex> lock(m_fontMutex);
    m_fontPath = path;
    m_faceIndex = faceIndex;
    m_fontStatus = true;
}

void TextCap::getFontPath(std::string& path, int32_t& faceIndex) {
    std::lock_guard<std::mutex> lock(m_fontMutex);
    path = m_fontPath;
    faceIndex = m_faceIndex;
    m_fontStatus = false;
}

std::string TextCap::getFontPath() {
    std::lock_guard<std::mutex> lock(m_fontMutex);
    return m_fontPath;
}

int32_t TextCap::getFontFaceIndex() {
    std::lock_guard<std::mutex> lock(m_fontMutex);
    return m_faceIndex;
}

bool TextCap::getFontStatus() {
    std::lock_guard<std::mutex> lock(m_fontMutex);
    return m_fontStatus;
}

// ---------------------------------------------------------------- subtitles

void TextCap::clearSlot(Slot& slot) {
    slot.entries.clear();
    slot.texts.clear();
    slot.view = vqe_srt_data_st{nullptr, 0};
}

void TextCap::fillSlot(Slot& slot, const vqe_srt_data_st* data) {
    if (data && data->count > 0 && data->entries) {
        slot.entries.assign(data->entries, data->entries + data->count);
        slot.texts.resize(slot.entries.size());
        for (size_t i = 0; i < slot.entries.size(); ++i) {
            vqe_srt_entry_st& e = slot.entries[i];
            if (e.text && e.length > 0) slot.texts[i].assign(e.text, e.text + e.length);
            e.text = slot.texts[i].empty() ? nullptr : slot.texts[i].data();
            e.length = static_cast<int32_t>(slot.texts[i].size());
        }
        slot.view = vqe_srt_data_st{slot.entries.data(), static_cast<int32_t>(slot.entries.size())};
    }
}

void TextCap::setSRTutf32(const vqe_srt_data_st* data) {
    std::lock_guard<std::mutex> lock(m_srtMutex);
    Slot& slot = m_slots[m_writeIndex];
    clearSlot(slot);
    fillSlot(slot, data);
    m_srtStatus = true;
}

void TextCap::swapSRTIndex() {
    std::lock_guard<std::mutex> lock(m_srtMutex);
    std::swap(m_readIndex, m_writeIndex);
    m_srtStatus = false;
}

const vqe_srt_data_st* TextCap::getSRTData() {
    std::lock_guard<std::mutex> lock(m_srtMutex);
    return &m_slots[m_readIndex].view;
}

TextCap::SrtCopy TextCap::copySRTData() {
    SrtCopy copy;
    std::lock_guard<std::mutex> lock(m_srtMutex);
    fillSlot(copy, &m_slots[m_readIndex].view);
    return copy;
}

bool TextCap::getSRTStatus() {
    std::lock_guard<std::mutex> lock(m_srtMutex);
    return m_srtStatus;
}

// ---------------------------------------------------------------- fan-outs

bool TextCap::textEffects(std::vector<VQEEffect*>& effects) {
    VQEContext* ctx = VQEContext::instance();
    RenderManager* manager = ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
    if (!manager) return false;
    if (VQEEffect* active = manager->getActiveEffect()) effects.push_back(active);
    if (manager->getComposerEnable()) {
        for (const auto& effect : manager->getCurrentComposerEffects())
            if (effect) effects.push_back(effect.get());
    }
    return true;
}

int32_t TextCap::setKeyboardHide(bool hide) {
    std::vector<VQEEffect*> effects;
    textEffects(effects);
    forEachEffectAndFeature(effects, [hide](LuaEventBase* target) { target->setKeyboardHide(hide); });
    return 0;
}

int32_t TextCap::setInputText(const char* text, int32_t a, int32_t b, const char* extra) {
    if (!text || !extra) return 0;
    std::vector<VQEEffect*> effects;
    if (!textEffects(effects)) return 0;
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        m_inputText = text;
    }
    forEachEffectAndFeature(effects,
                            [&](LuaEventBase* target) { target->setInputText(text, a, b, extra); });
    return 1;
}

const char* TextCap::getInputText() {
    std::lock_guard<std::mutex> lock(m_textMutex);
    // The app's setter replaces m_inputText at any time; the frame reads its own copy.
    m_inputTextShown = m_inputText;
    return m_inputTextShown.empty() ? nullptr : m_inputTextShown.c_str();
}

std::string TextCap::inputText() {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_inputText;
}

void TextCap::setLanguage(const std::string& language) {
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        m_language = language;
    }
    updateLanguageToAllFeatures();
}

std::string TextCap::getLanguage() {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_language;
}

void TextCap::updateLanguageToAllFeatures() {
    const std::string language = getLanguage();
    std::vector<VQEEffect*> effects;
    textEffects(effects);
    forEachFeature(effects, [&](VQEBaseFeature* feature) { feature->setLanguage(language); });
}

vqe_text_content_st* TextCap::getTextContent(vqe_text_content_st* out) {
    if (!out) return nullptr;
    *out = vqe_text_content_st{nullptr, nullptr, 0};
    std::vector<VQEEffect*> effects;
    if (!textEffects(effects)) return nullptr;
    std::vector<std::string> texts;
    forEachFeature(effects, [&](VQEBaseFeature* feature) {
        for (std::string& text : feature->getTextContent())
            if (!text.empty()) texts.push_back(std::move(text));
    });
    if (texts.empty()) return out;
    // Plain new[] arrays: vqe_effect_free_text_content gives them back.
    out->lengths = new int32_t[texts.size()];
    out->texts = new char*[texts.size()];
    for (size_t i = 0; i < texts.size(); ++i) {
        out->lengths[i] = static_cast<int32_t>(texts[i].size());
        out->texts[i] = new char[texts[i].size() + 1];
        std::memcpy(out->texts[i], texts[i].c_str(), texts[i].size() + 1);
    }
    out->count = static_cast<int32_t>(texts.size());
    return out;
}

void TextCap::freeTextContent(vqe_text_content_st* content) {
    if (!content) return;
    if (content->texts) {
        for (int32_t i = 0; i < content->count; ++i) delete[] content->texts[i];
        delete[] content->texts;
    }
    delete[] content->lengths;
}

int32_t TextCap::getTextMaxCount() {
    std::vector<VQEEffect*> effects;
    if (!textEffects(effects)) return -1;
    int32_t sum = 0;
    forEachFeature(effects, [&](VQEBaseFeature* feature) { sum += feature->getTextMaxCount(); });
    return sum;
}

}  // namespace VQE
