// The text capability: the app's bitmap functions, the font and its status,
// double-buffered subtitles, and the fan-outs to the text features of the
// active and composer effects.

#include "effect/Mosa/Cap/TextCap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/api/vqe_effect_api.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"

namespace {

// A text feature that answers fixed texts and records what it is told.
class TextFeature : public VQE::VQEBaseFeature {
public:
    TextFeature(std::vector<std::string> texts, int maxCount, std::vector<std::string>* journal)
        : m_texts(std::move(texts)), m_maxCount(maxCount), m_journal(journal) {
        m_type = "TextFeature";
    }
    std::vector<std::string> getTextContent() override { return m_texts; }
    int getTextMaxCount() override { return m_maxCount; }
    void setLanguage(const std::string& language) override { m_journal->push_back("language " + language); }
    void setKeyboardHide(bool hide) override { m_journal->push_back(hide ? "feature hide" : "feature show"); }
    void setInputText(const char* text, int a, int b, const char* extra) override {
        m_journal->push_back(std::string("feature text ") + text + " " + std::to_string(a) + " " +
                             std::to_string(b) + " " + extra);
    }

private:
    std::vector<std::string> m_texts;
    int m_maxCount;
    std::vector<std::string>* m_journal;
};

// A text capability over test effects instead of a render manager's.
class TestTextCap : public VQE::TextCap {
public:
    bool hasRenderManager = true;
    std::vector<std::unique_ptr<VQE::VQEEffect>> effects;

    VQE::VQEEffect* addEffect() {
        effects.emplace_back(new VQE::VQEEffect());
        return effects.back().get();
    }

protected:
    bool textEffects(std::vector<VQE::VQEEffect*>& out) override {
        if (!hasRenderManager) return false;
        for (auto& e : effects) out.push_back(e.get());
        return true;
    }
};

struct BitmapCall {
    std::string text;
    int length = 0;
    int charSize = 0;
};

int utf8Bitmap(void* user, unsigned char**, int* width, int* height, int* extra, const char* text, int length,
               vqe_text_layout_st layout) {
    auto* call = static_cast<BitmapCall*>(user);
    call->text.assign(text, static_cast<size_t>(length));
    call->length = length;
    call->charSize = layout.charSize;
    *width = 10;
    *height = 20;
    *extra = 40;
    return 7;
}

int utf32Bitmap(void* user, unsigned char**, int*, int*, int*, const uint32_t*, int length, vqe_text_layout_st) {
    static_cast<BitmapCall*>(user)->length = length;
    return 9;
}

TEST(TextCap, BitmapsComeFromTheAppsFunctions) {
    VQE::TextCap cap;
    unsigned char* bitmap = nullptr;
    int w = 0, h = 0, extra = 0;
    vqe_text_layout_st layout{};
    layout.charSize = 24;
    EXPECT_EQ(cap.generateBitmap(&bitmap, &w, &h, &extra, "abc", 3, layout), -1) << "no function yet";
    const uint32_t codepoints[2] = {0x4f60, 0x597d};
    EXPECT_EQ(cap.generateBitmapUTF32(&bitmap, &w, &h, &extra, codepoints, 2, layout), -1);
    BitmapCall call;
    ASSERT_EQ(cap.setGenerateBitmapFunc(utf8Bitmap, nullptr, nullptr), 0);
    EXPECT_EQ(cap.generateBitmap(&bitmap, &w, &h, &extra, "abc", 3, layout), -1) << "no user data";
    ASSERT_EQ(cap.setGenerateBitmapFunc(utf8Bitmap, utf32Bitmap, &call), 0);
    EXPECT_EQ(cap.generateBitmap(&bitmap, &w, &h, &extra, "abc", 3, layout), 7);
    EXPECT_EQ(call.text, "abc");
    EXPECT_EQ(call.charSize, 24);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(extra, 40);
    EXPECT_EQ(cap.generateBitmapUTF32(&bitmap, &w, &h, &extra, codepoints, 2, layout), 9);
    EXPECT_EQ(call.length, 2);
    ASSERT_EQ(cap.setGenerateTextBitmapFunc(nullptr, &call), 0);
    EXPECT_EQ(cap.generateBitmap(&bitmap, &w, &h, &extra, "abc", 3, layout), -1);
}

TEST(TextCap, TakingTheFontClearsItsStatus) {
    VQE::TextCap cap;
    EXPECT_FALSE(cap.getFontStatus());
    cap.setFontPath("/fonts/a.ttf", 2);
    EXPECT_TRUE(cap.getFontStatus());
    EXPECT_EQ(cap.getFontPath(), "/fonts/a.ttf");
    EXPECT_EQ(cap.getFontFaceIndex(), 2);
    EXPECT_TRUE(cap.getFontStatus()) << "reading the path alone does not take the font";
    std::string path;
    int32_t index = -1;
    cap.getFontPath(path, index);
    EXPECT_EQ(path, "/fonts/a.ttf");
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(cap.getFontStatus());
    cap.setFontPath("/fonts/b.ttf", 0);
    EXPECT_TRUE(cap.getFontStatus());
}

TEST(TextCap, SubtitlesAreDeepCopiesThatAlternateBetweenTwoSlots) {
    VQE::TextCap cap;
    std::vector<uint32_t> first = {'h', 'i'};
    std::vector<vqe_srt_entry_st> entries = {{1, 0, 500, first.data(), 2}, {2, 500, 900, nullptr, 0}};
    vqe_srt_data_st data{entries.data(), 2};
    cap.setSRTutf32(&data);
    EXPECT_TRUE(cap.getSRTStatus());
    EXPECT_EQ(cap.getSRTData()->count, 0) << "written into the write slot, not the read slot";
    first[0] = 'X';  // the app reuses its memory
    entries[0].start_ms = 99;
    cap.swapSRTIndex();
    EXPECT_FALSE(cap.getSRTStatus());
    const vqe_srt_data_st* read = cap.getSRTData();
    ASSERT_EQ(read->count, 2);
    EXPECT_EQ(read->entries[0].index, 1);
    EXPECT_EQ(read->entries[0].start_ms, 0);
    EXPECT_EQ(read->entries[0].end_ms, 500);
    ASSERT_EQ(read->entries[0].length, 2);
    EXPECT_EQ(read->entries[0].text[0], static_cast<uint32_t>('h'));
    EXPECT_NE(read->entries[0].text, first.data());
    EXPECT_EQ(read->entries[1].text, nullptr);

    // Two writes without a swap: the second replaces the first in the same slot.
    std::vector<uint32_t> a = {'a'}, b = {'b', 'c'};
    vqe_srt_entry_st ea{5, 0, 1, a.data(), 1}, eb{6, 0, 1, b.data(), 2};
    vqe_srt_data_st da{&ea, 1}, db{&eb, 1};
    cap.setSRTutf32(&da);
    cap.setSRTutf32(&db);
    EXPECT_EQ(cap.getSRTData()->count, 2) << "the read slot is untouched";
    cap.swapSRTIndex();
    ASSERT_EQ(cap.getSRTData()->count, 1);
    EXPECT_EQ(cap.getSRTData()->entries[0].index, 6);

    // Null empties the write slot and still sets the status.
    cap.setSRTutf32(nullptr);
    EXPECT_TRUE(cap.getSRTStatus());
    cap.swapSRTIndex();
    EXPECT_EQ(cap.getSRTData()->count, 0);
    EXPECT_EQ(cap.getSRTData()->entries, nullptr);
}

TEST(TextCap, FanOutsReachTheEffectsAndTheirFeaturesInOrder) {
    std::vector<std::string> journal;
    TestTextCap cap;
    VQE::VQEEffect* active = cap.addEffect();
    active->addFeature(new TextFeature({"one"}, 5, &journal), true);
    VQE::VQEEffect* composer = cap.addEffect();
    composer->addFeature(new TextFeature({"two", ""}, 7, &journal), true);
    EXPECT_EQ(cap.getLanguage(), "zh-CN");
    cap.setLanguage("en");
    EXPECT_EQ(cap.setKeyboardHide(true), 0);
    EXPECT_EQ(cap.setInputText("typed", 1, 2, "x"), 1);
    EXPECT_STREQ(cap.getInputText(), "typed");
    EXPECT_EQ(journal, (std::vector<std::string>{"language en", "language en", "feature hide", "feature hide",
                                                 "feature text typed 1 2 x", "feature text typed 1 2 x"}));
    EXPECT_EQ(cap.getTextMaxCount(), 12);
    EXPECT_EQ(cap.setInputText(nullptr, 1, 2, "x"), 0);
    EXPECT_EQ(cap.setInputText("t", 1, 2, nullptr), 0);
    cap.hasRenderManager = false;
    EXPECT_EQ(cap.setInputText("other", 1, 2, "x"), 0);
    EXPECT_STREQ(cap.getInputText(), "typed") << "not taken without a render manager";
    EXPECT_EQ(cap.getTextMaxCount(), -1);
    vqe_text_content_st content{};
    EXPECT_EQ(cap.getTextContent(&content), nullptr);
}

TEST(TextCap, TextContentCopiesTheNonEmptyTextsForTheCaller) {
    std::vector<std::string> journal;
    TestTextCap cap;
    cap.addEffect()->addFeature(new TextFeature({"", ""}, 0, &journal), true);
    vqe_text_content_st content{};
    ASSERT_EQ(cap.getTextContent(&content), &content);
    EXPECT_EQ(content.count, 0) << "only empty texts";
    EXPECT_EQ(content.texts, nullptr);
    EXPECT_EQ(content.lengths, nullptr);

    cap.addEffect()->addFeature(new TextFeature({"héllo", "", "world"}, 0, &journal), true);
    ASSERT_EQ(cap.getTextContent(&content), &content);
    ASSERT_EQ(content.count, 2);
    EXPECT_STREQ(content.texts[0], "héllo");
    EXPECT_EQ(content.lengths[0], 6) << "bytes, not characters";
    EXPECT_STREQ(content.texts[1], "world");
    EXPECT_EQ(content.lengths[1], 5);
    // Given back through the C interface; the sanitizer build checks it frees everything.
    EXPECT_EQ(vqe_effect_free_text_content(&content), 0);
}

}  // namespace

TEST(TextCap, ReadersStayValidWhileTheAppSetsSubtitlesAndText) {
    TestTextCap cap;
    // Every list the app sets is consistent: n entries, entry i holds i + 1
    // copies of the letter 'a' + n, so a reader can tell a torn or freed list.
    std::atomic<bool> stop{false};
    std::thread app([&] {
        for (int round = 0; !stop.load(); ++round) {
            const int n = 1 + round % 5;
            std::vector<std::vector<uint32_t>> texts;
            std::vector<vqe_srt_entry_st> entries;
            for (int i = 0; i < n; ++i) texts.emplace_back(size_t(i + 1), uint32_t('a' + n));
            for (int i = 0; i < n; ++i) entries.push_back({i, 0, 1, texts[size_t(i)].data(), i + 1});
            vqe_srt_data_st data{entries.data(), n};
            cap.setSRTutf32(&data);
            // Lengths change so the stored string reallocates.
            cap.setInputText(std::string(size_t(1 + round % 40), char('a' + round % 26)).c_str(), 0, 0, "");
        }
    });
    for (int frame = 0; frame < 3000; ++frame) {
        cap.swapSRTIndex();
        const VQE::TextCap::SrtCopy copy = cap.copySRTData();
        for (int i = 0; i < copy.view.count; ++i) {
            const vqe_srt_entry_st& e = copy.view.entries[i];
            ASSERT_EQ(e.length, i + 1);
            for (int k = 0; k < e.length; ++k) ASSERT_EQ(e.text[k], uint32_t('a' + copy.view.count));
        }
        const std::string copied = cap.inputText();
        if (!copied.empty()) ASSERT_EQ(copied.find_first_not_of(copied[0]), std::string::npos);
        // The pointer form holds still for the rest of the frame.
        if (const char* shown = cap.getInputText()) {
            const std::string first = shown;
            std::this_thread::yield();
            ASSERT_EQ(std::string(shown), first);
        }
    }
    stop = true;
    app.join();
}
