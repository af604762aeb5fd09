#pragma once
// What a feature that accepts 2D brush strokes offers the composer.
//
// The render manager finds it by a cast on the features of a composer
// effect and hands each brush call of the app to the first feature that
// answers true.  `key` names the brush inside the feature ("" for the
// feature's only or first brush).  The records are the public C records,
// passed through unread.  Called on the app's thread.

#include <cstdint>
#include <string>

struct vqe_brush2d_param_st;
struct vqe_brush2d_redo_undo_st;

namespace VQE {

class Brush2DInterface {
public:
    virtual ~Brush2DInterface() = default;
    virtual bool setBrush2DEnabled(const std::string& key, bool enabled) = 0;
    virtual bool setBrush2DParameters(const std::string& key, const vqe_brush2d_param_st* param) = 0;
    virtual bool getBrush2DParameters(const std::string& key, vqe_brush2d_param_st* param) = 0;
    virtual bool clearBrush2DStrokes(const std::string& key) = 0;
    virtual bool undoBrush2DStroke(const std::string& key) = 0;
    virtual bool redoBrush2DStroke(const std::string& key) = 0;
    virtual bool getBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state) = 0;
    virtual bool setBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state, bool apply) = 0;
    virtual bool setBrush2DStrokesAlpha(const std::string& key, float* alphas, int64_t count) = 0;
    virtual bool getComposerBrush2DOverlapped(const std::string& key, float* point, bool& out) = 0;
};

}  // namespace VQE
