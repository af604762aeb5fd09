#pragma once
// Connects the instance's text features with the app ("TextCap"): the app's
// text-bitmap functions, the font the app chose, double-buffered UTF-32
// subtitles, the text typed on the app's keyboard, the keyboard state and the
// language; it also collects the texts of the running text features.
//
// Design rules:
// - The bitmap functions, the font and the subtitles each have their own
//   mutex: the app sets them from its thread while text filters read them on
//   the frame thread.
// - Subtitles alternate between two slots: the app writes the write slot
//   (deep copies), the consumer swaps and reads the read slot.  The read slot
//   stays valid until the next swap followed by a write.
// - Engine readers take copies (copySRTData, inputText); the pointer forms
//   are for the frame thread and stay valid until its next frame.
// - The fan-outs to effects and features (keyboard, input text, language,
//   texts, counts) run on the calling thread without a lock of their own.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/api/vqe_image_types.h"

namespace VQE {

class VQEEffect;

class TextCap {
public:
    TextCap();
    virtual ~TextCap();
    TextCap(const TextCap&) = delete;
    TextCap& operator=(const TextCap&) = delete;

    // ---- Bitmap functions of the app.  0.
    int32_t setGenerateBitmapFunc(vqe_generate_bitmap_func utf8, vqe_generate_bitmap_utf32_func utf32,
                                  void* userData);
    int32_t setGenerateTextBitmapFunc(vqe_generate_bitmap_func utf8, void* userData);
    // The app function's result; -1 when the function or its user data is missing.
    int32_t generateBitmap(unsigned char** bitmap, int* width, int* height, int* extra, const char* text,
                           int length, const vqe_text_layout_st& layout);
    int32_t generateBitmapUTF32(unsigned char** bitmap, int* width, int* height, int* extra, const uint32_t* text,
                                int length, const vqe_text_layout_st& layout);

    // ---- Font.  setFontPath marks a new font; getFontPath(path, index) takes it.
    void setFontPath(const std::string& path, int32_t faceIndex);
    void getFontPath(std::string& path, int32_t& faceIndex);
    std::string getFontPath();
    int32_t getFontFaceIndex();
    bool getFontStatus();

    // ---- Subtitles.  Null or an empty list empties the write slot; the
    // status is set either way.
    void setSRTutf32(const vqe_srt_data_st* data);
    void swapSRTIndex();
    // The read slot (entries and count), owned by the capability.
    const vqe_srt_data_st* getSRTData();
    // A subtitle list with storage of its own; `view` points into it.
    struct SrtCopy {
        SrtCopy() = default;
        // Moves keep the vectors' storage, so `view` and the texts stay valid;
        // a member-wise copy would point into the source.
        SrtCopy(SrtCopy&&) = default;
        SrtCopy& operator=(SrtCopy&&) = default;
        SrtCopy(const SrtCopy&) = delete;
        SrtCopy& operator=(const SrtCopy&) = delete;
        std::vector<vqe_srt_entry_st> entries;
        std::vector<std::vector<uint32_t>> texts;
        vqe_srt_data_st view{nullptr, 0};
    };
    // A deep copy of the read slot, taken under the lock.
    SrtCopy copySRTData();
    bool getSRTStatus();

    // ---- Keyboard, input text, language: fanned out to the active effect,
    // then (with the composer on) every composer effect, each followed by its
    // features.
    int32_t setKeyboardHide(bool hide);
    // 1 when delivered; 0 without a render manager or for a null text.
    int32_t setInputText(const char* text, int32_t a, int32_t b, const char* extra);
    // The stored text, or null when empty.  Frame thread: the text is the
    // capability's copy as of this call, valid until the next call (the next
    // frame) whatever the app sets meanwhile.
    const char* getInputText();
    // A copy of the stored text ("" when none), for any thread.
    std::string inputText();
    void setLanguage(const std::string& language);
    std::string getLanguage();
    void updateLanguageToAllFeatures();

    // Fills `out` with newly allocated copies of the non-empty texts of every
    // feature (the caller frees them with vqe_effect_free_text_content); both
    // arrays stay null and the count 0 when there is none.  Null without a
    // render manager.
    vqe_text_content_st* getTextContent(vqe_text_content_st* out);
    // Frees what getTextContent allocated (strings, then both arrays); the
    // record's fields are left as they were.  Null is allowed.
    static void freeTextContent(vqe_text_content_st* content);
    // The sum of the features' maximum character counts; -1 without a render manager.
    int32_t getTextMaxCount();

protected:
    // The effects whose features take part, active effect first; false
    // without a render manager.  Tests replace it.
    virtual bool textEffects(std::vector<VQEEffect*>& effects);

private:
    using Slot = SrtCopy;
    static void clearSlot(Slot& slot);
    // Fills an emptied slot with deep copies of data's entries and texts.
    static void fillSlot(Slot& slot, const vqe_srt_data_st* data);

    std::mutex m_callbackMutex;
    vqe_generate_bitmap_func m_utf8 = nullptr;
    vqe_generate_bitmap_utf32_func m_utf32 = nullptr;
    void* m_userData = nullptr;

    std::mutex m_fontMutex;
    std::string m_fontPath;
    int32_t m_faceIndex = 0;
    bool m_fontStatus = false;

    std::mutex m_srtMutex;
    Slot m_slots[2];
    int32_t m_readIndex = 0;
    int32_t m_writeIndex = 1;
    bool m_srtStatus = false;

    std::mutex m_textMutex;
    std::string m_inputText;
    // What getInputText handed to the frame thread.
    std::string m_inputTextShown;
    std::string m_language = "zh-CN";
};

}  // namespace VQE
