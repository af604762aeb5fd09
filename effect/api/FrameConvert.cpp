#include "effect/api/FrameConvert.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <exception>

#include "effect/api/YuvConvert.h"
#include "effect/api/vqe_pixel_format.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

constexpr int kOk = 0;
constexpr int kError = -1;
constexpr int kNullBuffer = -47;

bool overlaps(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
    return a < b + bSize && b < a + aSize;
}

// Scales each plane on its own; chroma planes are exactly half the luma size.
void scaleYuv420(int layout, const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
    const size_t srcLuma = static_cast<size_t>(sw) * sh;
    const size_t dstLuma = static_cast<size_t>(dw) * dh;
    auto scale = [](const uint8_t* s, int w, int h, uint8_t* d, int nw, int nh, int type) {
        const cv::Mat in(h, w, type, const_cast<uint8_t*>(s));
        cv::Mat out(nh, nw, type, d);
        cv::resize(in, out, cv::Size(nw, nh), 0.0, 0.0, cv::INTER_LINEAR);
    };
    scale(src, sw, sh, dst, dw, dh, CV_8UC1);
    if (layout == VQE_AI_PIXEL_FORMAT_I420) {
        scale(src + srcLuma, sw / 2, sh / 2, dst + dstLuma, dw / 2, dh / 2, CV_8UC1);
        scale(src + srcLuma + srcLuma / 4, sw / 2, sh / 2, dst + dstLuma + dstLuma / 4, dw / 2,
              dh / 2, CV_8UC1);
    } else {
        // Interleaved chroma scales as one two-channel image, keeping U and V paired.
        scale(src + srcLuma, sw / 2, sh / 2, dst + dstLuma, dw / 2, dh / 2, CV_8UC2);
    }
}

// Per-thread work buffers.  Frame-sized buffers allocated afresh on every call
// cost more in page faults than the conversion itself, so they are kept.
enum Scratch { SCRATCH_SOURCE_COPY, SCRATCH_SCALED, SCRATCH_RGBA, SCRATCH_ROTATED, SCRATCH_COUNT };

uint8_t* scratch(Scratch which, size_t bytes) {
    thread_local std::vector<uint8_t> buffers[SCRATCH_COUNT];
    std::vector<uint8_t>& buffer = buffers[which];
    if (buffer.size() < bytes) buffer.resize(bytes);
    return buffer.data();
}

int yuvToRgbaChecked(const uint8_t* src, uint8_t* dst, const YuvToRgbaParams& p) {
    const int dw = p.dstWidth;
    const int dh = p.dstHeight;
    const uint8_t* yuv = src;
    if (dw != p.srcWidth || dh != p.srcHeight) {
        uint8_t* scaled = scratch(SCRATCH_SCALED, pixelBufferSize(p.layout, dw, dh));
        scaleYuv420(p.layout, src, p.srcWidth, p.srcHeight, scaled, dw, dh);
        yuv = scaled;
    }
    Yuv420ConstPlanes planes;
    yuv420Planes(p.layout, yuv, dw, dh, &planes);
    const size_t rgbaBytes = static_cast<size_t>(dw) * dh * 4;
    const size_t rowBytes = static_cast<size_t>(dw) * 4;

    const auto rotation = static_cast<FrameRotation>(p.rotation);
    const bool rotated = rotation == FrameRotation::CW_90 || rotation == FrameRotation::R_180 ||
                         rotation == FrameRotation::CCW_90;
    if (!rotated && !p.mirror) {
        yuv420ToRgba(planes, dw, dh, dst, rowBytes);
        return kOk;
    }

    uint8_t* rgba = scratch(SCRATCH_RGBA, rgbaBytes);
    yuv420ToRgba(planes, dw, dh, rgba, rowBytes);
    const cv::Mat image(dh, dw, CV_8UC4, rgba);
    const bool quarterTurn = rotation == FrameRotation::CW_90 || rotation == FrameRotation::CCW_90;
    // The destination is wrapped, never reallocated: OpenCV writes into it only
    // because the wrapper already has the result's size and type.
    cv::Mat out(quarterTurn ? dw : dh, quarterTurn ? dh : dw, CV_8UC4, dst);
    // Rotation followed by mirroring, each pair as one pass where OpenCV has one.
    switch (rotated ? rotation : FrameRotation::NONE) {
        case FrameRotation::CW_90:
            if (p.mirror)
                cv::transpose(image, out);
            else
                cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
            break;
        case FrameRotation::R_180:
            cv::flip(image, out, p.mirror ? 0 : -1);
            break;
        case FrameRotation::CCW_90:
            if (p.mirror) {
                cv::Mat turned(dw, dh, CV_8UC4, scratch(SCRATCH_ROTATED, rgbaBytes));
                cv::transpose(image, turned);
                cv::flip(turned, out, -1);
            } else {
                cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            }
            break;
        default:
            cv::flip(image, out, 1);
            break;
    }
    if (out.data != dst) {
        VQE_LOGE("yuvToRgbaFrame: conversion did not land in the destination");
        return kError;
    }
    return kOk;
}

}  // namespace

int yuvToRgbaFrame(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize,
                   const YuvToRgbaParams& p) {
    if (!src || !dst) {
        VQE_LOGE("yuvToRgbaFrame: null buffer");
        return kNullBuffer;
    }
    if (!isYuv420Format(p.layout)) {
        VQE_LOGE("yuvToRgbaFrame: layout %d is not I420, NV12 or NV21", p.layout);
        return kError;
    }
    const size_t srcNeeded = pixelBufferSize(p.layout, p.srcWidth, p.srcHeight);
    // The scaled frame is YUV too, so the destination size must suit the layout.
    const size_t scaledNeeded = pixelBufferSize(p.layout, p.dstWidth, p.dstHeight);
    const size_t dstNeeded = pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, p.dstWidth, p.dstHeight);
    if (srcNeeded == 0 || scaledNeeded == 0) {
        VQE_LOGE("yuvToRgbaFrame: unsupported size %dx%d -> %dx%d (sizes must be even and positive)",
                 p.srcWidth, p.srcHeight, p.dstWidth, p.dstHeight);
        return kError;
    }
    if (srcSize < srcNeeded || dstSize < dstNeeded) {
        VQE_LOGE("yuvToRgbaFrame: buffers of %zu and %zu bytes, %zu and %zu needed", srcSize, dstSize,
                 srcNeeded, dstNeeded);
        return kError;
    }
    try {
        if (overlaps(src, srcNeeded, dst, dstNeeded)) {
            uint8_t* copy = scratch(SCRATCH_SOURCE_COPY, srcNeeded);
            std::memcpy(copy, src, srcNeeded);
            return yuvToRgbaChecked(copy, dst, p);
        }
        return yuvToRgbaChecked(src, dst, p);
    } catch (const std::exception& e) {
        VQE_LOGE("yuvToRgbaFrame: %s", e.what());
        return kError;
    }
}

int rgbaToYuvFrame(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize, int layout,
                   int width, int height) {
    if (!src || !dst) {
        VQE_LOGE("rgbaToYuvFrame: null buffer");
        return kNullBuffer;
    }
    if (!isYuv420Format(layout)) {
        VQE_LOGE("rgbaToYuvFrame: layout %d is not I420, NV12 or NV21", layout);
        return kError;
    }
    const size_t srcNeeded = pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height);
    const size_t dstNeeded = pixelBufferSize(layout, width, height);
    if (dstNeeded == 0) {
        VQE_LOGE("rgbaToYuvFrame: unsupported size %dx%d (must be even and positive)", width, height);
        return kError;
    }
    if (srcSize < srcNeeded || dstSize < dstNeeded) {
        VQE_LOGE("rgbaToYuvFrame: buffers of %zu and %zu bytes, %zu and %zu needed", srcSize, dstSize,
                 srcNeeded, dstNeeded);
        return kError;
    }
    try {
        if (overlaps(src, srcNeeded, dst, dstNeeded)) {
            // Chroma planes would overwrite RGBA rows not yet read.
            uint8_t* copy = scratch(SCRATCH_SOURCE_COPY, srcNeeded);
            std::memcpy(copy, src, srcNeeded);
            src = copy;
        }
        Yuv420MutablePlanes planes;
        yuv420Planes(layout, dst, width, height, &planes);
        rgbaToYuv420(src, static_cast<size_t>(width) * 4, width, height, planes);
        return kOk;
    } catch (const std::exception& e) {
        VQE_LOGE("rgbaToYuvFrame: %s", e.what());
        return kError;
    }
}

int resizeRgbaFrame(const uint8_t* src, size_t srcSize, int width, int height, int newWidth,
                    int newHeight, std::vector<uint8_t>& out) {
    if (!src) {
        VQE_LOGE("resizeRgbaFrame: null buffer");
        return kNullBuffer;
    }
    const size_t srcNeeded = pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height);
    const size_t outNeeded = pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, newWidth, newHeight);
    if (srcNeeded == 0 || outNeeded == 0) {
        VQE_LOGE("resizeRgbaFrame: unsupported size %dx%d -> %dx%d", width, height, newWidth, newHeight);
        return kError;
    }
    if (srcSize < srcNeeded) {
        VQE_LOGE("resizeRgbaFrame: buffer of %zu bytes, %zu needed", srcSize, srcNeeded);
        return kError;
    }
    try {
        std::vector<uint8_t> result(outNeeded);
        const cv::Mat in(height, width, CV_8UC4, const_cast<uint8_t*>(src));
        cv::Mat resized(newHeight, newWidth, CV_8UC4, result.data());
        cv::resize(in, resized, cv::Size(newWidth, newHeight), 0.0, 0.0, cv::INTER_LINEAR);
        if (resized.data != result.data()) return kError;
        out.swap(result);
        return kOk;
    } catch (const std::exception& e) {
        VQE_LOGE("resizeRgbaFrame: %s", e.what());
        return kError;
    }
}

}  // namespace VQE
