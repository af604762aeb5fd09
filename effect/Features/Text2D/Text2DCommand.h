#pragma once
// The commands a text script sends to the 2D text filter.  A command is run
// at once on the thread that pushed it, so the text pointers it carries are
// borrowed from the caller and never copied.

#include <cstdint>
#include <string>

#include "effect/api/vqe_image_types.h"
#include "render_core/core/Referenced.h"

namespace VQE {

class Text2DCommandBase : public VRC::Referenced {
public:
    static constexpr int32_t GENERATE = 1;
    static constexpr int32_t GENERATE_UTF8 = 2;
    static constexpr int32_t REMOVE = 3;
    static constexpr int32_t MOVE = 4;
    static constexpr int32_t GENERATE_TEXT = 5;

    explicit Text2DCommandBase(int32_t type) : m_type(type) {}
    int32_t getType() const { return m_type; }

protected:
    int32_t m_type;
};

// The loose generation parameters shared by the UTF-32 and UTF-8 forms.
template <class Char, int32_t Type>
class Text2DCommandGenerateOf : public Text2DCommandBase {
public:
    Text2DCommandGenerateOf() : Text2DCommandBase(Type) {}

    std::string key;
    const Char* text = nullptr;
    int32_t length = 0;
    float fontSizeRatio = 0.f;
    int32_t textAlign = 0;
    int32_t textIndent = 0;
    int32_t letterSpacing = 0;
    float lineHeight = 0.f;
    float lineWidthRatio = 0.f;
    int32_t split = 0;
};

// Code points.
using Text2DCommandGenerate = Text2DCommandGenerateOf<uint32_t, Text2DCommandBase::GENERATE>;
// UTF-8 bytes; the length is their count.
using Text2DCommandGenerateUTF8 = Text2DCommandGenerateOf<char, Text2DCommandBase::GENERATE_UTF8>;

class Text2DCommandRemove : public Text2DCommandBase {
public:
    Text2DCommandRemove() : Text2DCommandBase(REMOVE) {}
    std::string key;
};

class Text2DCommandMove : public Text2DCommandBase {
public:
    Text2DCommandMove() : Text2DCommandBase(MOVE) {}
    std::string key;
    std::string newKey;
};

// UTF-8 text with a full layout (copied; its family name stays borrowed).
class Text2DCommandGenerateText : public Text2DCommandBase {
public:
    Text2DCommandGenerateText() : Text2DCommandBase(GENERATE_TEXT) {}
    std::string key;
    const char* text = nullptr;
    int32_t length = 0;
    vqe_text_layout_st layout{};
};

}  // namespace VQE
