// Text and text styles as a script hands them to the text creator: the first
// 54 bytes fill the style and pick the output kind, the rest is the text,
// passed as UTF-8 and again as UTF-32.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "render_core/framework/text/TextCreator.h"

namespace {

constexpr size_t kHeader = 54;

template <class T>
T take(const uint8_t*& p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
}

void release(VQE::VQETextBitmapResult& r) {
    std::free(r.bitmap);
    delete[] r.charLayouts;
    r = VQE::VQETextBitmapResult();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader || size > kHeader + 512) return 0;
    const uint8_t* p = data;
    const int type = static_cast<int8_t>(take<uint8_t>(p)) % 8;
    VQE::VQETextLayoutParam style;
    style.paintStyle = take<uint8_t>(p) % 4;
    style.textAlign = take<uint8_t>(p) % 4;
    style.lineBreakMode = take<uint8_t>(p) % 6;
    style.maxLine = take<uint8_t>(p) % 5;
    const uint8_t flags = take<uint8_t>(p);
    style.fontSize = take<float>(p);
    style.lineWidth = take<int32_t>(p);
    style.letterSpacing = take<float>(p);
    style.lineSpacingMult = take<float>(p);
    style.lineSpacingAdd = take<float>(p);
    style.strokeWidth = take<float>(p);
    style.shadowRadius = take<float>(p);
    style.shadowDx = take<float>(p);
    style.shadowDy = take<float>(p);
    style.textColor = take<uint32_t>(p);
    style.backColor = take<uint32_t>(p);
    style.shadowColor = take<uint32_t>(p);
    // An installed family by name now and then (names are never paths).
    char family[] = "DejaVu Serif";
    if (flags & 1) style.familyName = family;

    const char* text = reinterpret_cast<const char*>(p);
    const int length = static_cast<int>(size - kHeader);
    VQE::VQETextBitmapResult result;
    VQE::TextCreator::generateBitmapUTF8(text, length, &style, &result, static_cast<VQE::VQETextBitmapType>(type));
    release(result);
    const int count = length / 4;
    if (count > 0) {
        uint32_t* utf32 = new uint32_t[static_cast<size_t>(count)];
        std::memcpy(utf32, text, static_cast<size_t>(count) * 4);
        VQE::TextCreator::generateBitmapUTF32(utf32, count, &style, &result, static_cast<VQE::VQETextBitmapType>(type));
        release(result);
        delete[] utf32;
    }
    return 0;
}
