#pragma once
// Shader texts of the 2D brush: the two point-sprite programs that draw
// strokes and the four programs that composite the stroke texture over the
// history texture.

namespace VQE {
namespace brush2d_shaders {

extern const char* const kColorName;   // "brush2d_color"
extern const char* const kStrokeName;  // "brush2d_stroke"
extern const char* const kColorVertex;
extern const char* const kColorFragment;
extern const char* const kStrokeVertex;
extern const char* const kStrokeFragment;
extern const char* const kCanvasVertex;

// The composite program for a brush type: its name and fragment text.
struct CompositeProgram {
    const char* name;
    const char* fragment;
};
CompositeProgram compositeFor(int brushType);

}  // namespace brush2d_shaders
}  // namespace VQE
