#pragma once
// Abstract font of the render core.  The base keeps no glyph data: its
// comparisons answer false and its generators produce nothing; concrete fonts
// (FTFont) add their own operations.

#include <string>

#include "render_core/core/Referenced.h"

namespace VRC {

class Font : public Referenced {
public:
    Font() = default;
    // The name is not kept; a concrete font loads its file explicitly.
    explicit Font(const std::string& name);
    ~Font() override = default;

    virtual bool isEqual(Font* other) const = 0;
    virtual void generate_bitmap(const std::string& text, unsigned char** pixels, int& width,
                                 int& height, int flags);
    void generate_graymap(const std::string& text, unsigned char** pixels, int& width, int& height);
    void generate_outline(const std::string& text);

protected:
    int m_reserved = 0;
};

}  // namespace VRC
