#pragma once
// The effect manager's front for its render-cache and text capabilities:
// each operation finds the capability by name in the context current on the
// calling thread (installed by the C-interface call frame) and calls its
// operation of the same name with the same arguments.  Without that context
// or capability an operation logs and answers the empty value (0, false,
// null or empty).  No lock of the manager is taken; the capability locks
// what it must.  Also the fixed answers of the engine's retired caches.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/TextCap.h"
#include "effect/api/vqe_image_types.h"
#include "effect/base/RCResultTexture.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Vec4.h"

namespace VRC {
class Texture;
}

namespace VQE {

class DuetCap;
class RenderCacheCap;

class CapabilityForwards {
public:
    virtual ~CapabilityForwards() = default;

    // The capabilities of the calling thread's current context, or null.
    static RenderCacheCap* currentRenderCacheCap();
    static TextCap* currentTextCap();
    static DuetCap* currentDuetCap();

    // ---- "RenderCacheCap"
    VRC::Texture* createRenderCacheTexture(const std::string& key, int32_t width, int32_t height);
    void setRenderCacheTexture(const std::string& key, const std::string& path);
    void setRenderCacheTextureResizeSafe(const std::string& key, const std::string& path);
    bool setRenderCacheTextureWithBuffer(const std::string& key, const vqe_image_t* image);
    void setRenderCacheIntValue(const std::string& key, int32_t value);
    int32_t getRenderCacheIntValue(const std::string& key);
    void setRenderCacheIntArray(const std::string& key, const std::vector<int32_t>& value);
    std::vector<int32_t> getRenderCacheIntArray(const std::string& key);
    void setRenderCacheFloatArray(const std::string& key, const std::vector<float>& value);
    void setRenderCacheFloat(const std::string& key, float value);
    float getRenderCacheFloat(const std::string& key);
    void setRenderCacheStringValue(const std::string& key, const std::string& value);
    std::string getRenderCacheStringValue(const std::string& key);
    void setRenderCacheBundle(const std::string& key, const VRC::CBundle& value);
    VRC::CBundle getRenderCacheBundle(const std::string& key);
    vqe_rectf_t getRenderCacheSize(const std::string& key);

    // ---- "TextCap"
    bool getFontStatus();
    bool getSRTStatus();
    void swapSRTIndex();
    const vqe_srt_data_st* getSRTData();
    // Copying forms for readers off the frame thread or across frames.
    TextCap::SrtCopy copySRTData();
    std::string inputText();
    // Fills both and clears the capability's font-changed status.
    void getFontPath(std::string& path, int32_t& faceIndex);
    std::string getFontPath();
    int32_t getFontFaceIndex();
    const char* getInputText();
    vqe_text_content_st* getTextContent(vqe_text_content_st* out);
    int32_t getTextMaxCount();

    // ---- "DuetCap" (without it: 0, empty, identity)
    int32_t getDuetWidth();
    int32_t getDuetHeight();
    std::vector<VRC::Vec4> getDuetStickerForbid();
    void setDuetStickerForbid(const std::vector<VRC::Vec4>& rectangles);
    void setDuetMode(int32_t mode);
    int32_t getDuetMode();
    void setDuetTouchTransform(const VRC::Mat3& transform);
    VRC::Mat3 getDuetTouchTransform();

    // ---- Fixed answers
    int32_t setupDataPersistenceDir(const char*) { return -1; }
    std::string getJNLocalEditParam() { return std::string(); }
    int32_t processZaskAudio() { return -10; }
};

}  // namespace VQE
