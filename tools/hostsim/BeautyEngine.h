#pragma once
// The engine binding of a host that also turns on face beauty and skin tone.
//
// The host's property table has no beauty command, so hostsim reaches the
// engine's own C setters: right after an engine handle is initialised, the
// beauty folder and the smooth and brighten intensities (and the skin-tone
// folder) are set on it.  With a face file, every engine gets an algorithm
// side that publishes that face instead of detecting one, so face features
// show on a known picture; a body file adds a fixed skeleton the same way.  Every other operation goes to the wrapped binding
// unchanged.  With a faces file, every processed frame's detected faces are
// written there, one JSON line per frame.

#include <cstdio>
#include <string>

#include "extension/EngineApi.h"
#include "tools/hostsim/BrushScript.h"
#include "tools/hostsim/EngineLibrary.h"

namespace hostsim {

struct BeautySettings {
    std::string folder;  // empty: no beauty
    float smooth = 0.6f;
    float brighten = 0.3f;
    std::string skinTone;  // skin-tone folder; empty: none
    std::string reshape;   // reshape package folder; empty: none
    std::string faces;     // face file (106 landmarks of the picture); empty: the engine's own detection
    std::string body;      // body file (18 key points of the picture); empty: no fixed body
    std::string facesOut;  // file for the detected faces of each frame; empty: none
    std::string makeup;    // built-in makeup folder for the lipstick; empty: none
    float lips = 0.8f;     // its lips intensity
    std::string brush;     // package linking the 2D brush, painted by a script; empty: none
    std::string hdr;       // built-in HDR package folder; empty: none
};

// Parses "FOLDER" or "FOLDER,SMOOTH,BRIGHTEN" (intensities in [0, 1]).
bool parseBeautyFlag(const std::string& value, BeautySettings& out, std::string& error);
// Parses "FOLDER" or "FOLDER,LIPS" (intensity in [0, 1]) into makeup and lips.
bool parseLipstickFlag(const std::string& value, BeautySettings& out, std::string& error);

class BeautyEngine final : public tavro::rtc::extension::EngineApi {
public:
    using EffectHandle = tavro::rtc::extension::EffectHandle;

    // `engine` reaches the engine's own setters: the loaded library's, or
    // the linked ones.
    BeautyEngine(tavro::rtc::extension::EngineApi& inner, BeautySettings settings,
                 const HostFunctions& engine = linkedHostFunctions())
        : m_inner(inner), m_settings(std::move(settings)), m_engine(engine), m_brush(m_settings.brush, engine) {}
    ~BeautyEngine() override {
        if (m_facesOut) std::fclose(m_facesOut);
    }
    BeautyEngine(const BeautyEngine&) = delete;
    BeautyEngine& operator=(const BeautyEngine&) = delete;

    // Creates; with a face file, gives the engine the fixed-face side before
    // it is initialised.
    int vqe_effect_ai_create(EffectHandle* handle) override;
    void vqe_effect_ai_destroy(EffectHandle handle) override { m_inner.vqe_effect_ai_destroy(handle); }
    int vqe_effect_ai_use_pipeline_processor(EffectHandle handle, int flag) override {
        return m_inner.vqe_effect_ai_use_pipeline_processor(handle, flag);
    }
    // Initialises, then sets the beauty and skin-tone folders and intensities; the first
    // failing answer is returned (and reported by the host run).
    int vqe_effect_ai_init(EffectHandle handle, int width, int height, const char* modelDir,
                           const char* deviceName) override;
    int vqe_effect_ai_composer_set_mode(EffectHandle handle, int mode, int orderType) override {
        return m_inner.vqe_effect_ai_composer_set_mode(handle, mode, orderType);
    }
    int vqe_effect_ai_set_orientation(EffectHandle handle, int orientation) override {
        return m_inner.vqe_effect_ai_set_orientation(handle, orientation);
    }
    int vqe_effect_ai_composer_set_nodes(EffectHandle handle, const char** nodePaths, int count) override {
        return m_inner.vqe_effect_ai_composer_set_nodes(handle, nodePaths, count);
    }
    int vqe_effect_ai_composer_update_node(EffectHandle handle, const char* nodePath, const char* nodeTag,
                                           float value) override {
        return m_inner.vqe_effect_ai_composer_update_node(handle, nodePath, nodeTag, value);
    }
    int vqe_effect_ai_set_effect(EffectHandle handle, const char* path) override {
        return m_inner.vqe_effect_ai_set_effect(handle, path);
    }
    int vqe_effect_ai_set_color_filter_v2(EffectHandle handle, const char* path) override {
        return m_inner.vqe_effect_ai_set_color_filter_v2(handle, path);
    }
    int vqe_effect_ai_set_intensity(EffectHandle handle, int type, float value) override {
        return m_inner.vqe_effect_ai_set_intensity(handle, type, value);
    }
    int vqe_effect_ai_set_width_height(EffectHandle handle, int width, int height) override {
        return m_inner.vqe_effect_ai_set_width_height(handle, width, height);
    }
    int vqe_effect_ai_algorithm_buffer(EffectHandle handle, const unsigned char* pixels, int format, int width,
                                       int height, int stride, double timestampMs) override {
        return m_inner.vqe_effect_ai_algorithm_buffer(handle, pixels, format, width, height, stride, timestampMs);
    }
    // Processes, then writes the frame's faces when a faces file is set; a
    // faces file that cannot be written fails the call.
    int vqe_effect_ai_process_buffer(EffectHandle handle, const unsigned char* input, int inputFormat, int width,
                                     int height, int stride, unsigned char* output, int outputFormat,
                                     double timestampMs) override;
    int cvt_yuv2rgba(const unsigned char* source, unsigned char* rgba, int format, int sourceWidth,
                     int sourceHeight, int destWidth, int destHeight, int rotation, bool mirror) override {
        return m_inner.cvt_yuv2rgba(source, rgba, format, sourceWidth, sourceHeight, destWidth, destHeight,
                                    rotation, mirror);
    }
    int cvt_rgba2yuv(const unsigned char* rgba, unsigned char* dest, int format, int width, int height) override {
        return m_inner.cvt_rgba2yuv(rgba, dest, format, width, height);
    }

private:
    tavro::rtc::extension::EngineApi& m_inner;
    BeautySettings m_settings;
    HostFunctions m_engine;
    BrushScript m_brush;
    std::FILE* m_facesOut = nullptr;
    int m_frame = 0;
    int m_brushFrame = 0;
};

// One line of the faces file: {"frame": N, "faces": [{"id", "box": [left,
// top, right, bottom], "score", "points": [x0, y0, ... x105, y105]}]} in
// pixels of the frame.
std::string facesLine(int frame, const vqe_ai_face_info_st& faces);

}  // namespace hostsim
