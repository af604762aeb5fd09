#pragma once
// Frame input and output of the host simulator: I420 frames from Y4M files,
// raw I420 files, PNG pictures or the built-in pattern, and processed frames
// out as Y4M, PNG and a before/after sheet.  Every reader checks sizes before
// it allocates and reports a truncated or malformed file as an error.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hostsim {

struct I420Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;  // tightly packed I420
};

// Largest side a reader accepts.
constexpr int kMaxSide = 16384;

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame; false at the end or on an error (see error()).
    virtual bool next(I420Frame& frame) = 0;
    // Frames expected in total, or -1 when unknown.
    virtual int frameCount() const = 0;
    // Empty unless reading failed.
    const std::string& error() const { return m_error; }

protected:
    std::string m_error;
};

// Y4M with 4:2:0 chroma (C420, C420jpeg, C420paldv, C420mpeg2 or no C tag).
std::unique_ptr<FrameSource> openY4m(const std::string& path, std::string& error);
// Headerless I420 frames of the given size, back to back.
std::unique_ptr<FrameSource> openRawI420(const std::string& path, int width, int height, std::string& error);
// One PNG (or other stb-readable) picture as `count` identical frames (one by
// default): effects that load their images in the background show from a
// later frame on.
std::unique_ptr<FrameSource> openPicture(const std::string& path, std::string& error, int count = 1);
// A camera moving over a picture: `count` frames of width x height, frame i
// showing the picture centred, moved by i * (dx, dy) pixels and scaled by a
// factor going linearly from zoomFrom (first frame) to zoomTo (last frame);
// what lies outside the picture is black.
struct PictureMotion {
    float dx = 0, dy = 0;
    float zoomFrom = 1, zoomTo = 1;
};
// Parses "DX,DY" or "DX,DY,ZOOM_FROM,ZOOM_TO" (zooms in (0, 16]).
bool parsePictureMotion(const std::string& text, PictureMotion& out);
std::unique_ptr<FrameSource> openMovingPicture(const std::string& path, int count, int width, int height,
                                               const PictureMotion& motion, std::string& error);
// `count` copies of one frame made by the caller (the built-in pattern).
std::unique_ptr<FrameSource> repeatFrame(I420Frame frame, int count);

class Y4mWriter {
public:
    ~Y4mWriter();
    bool open(const std::string& path, int width, int height, std::string& error);
    // Every frame must have the size the file was opened with.
    bool write(const I420Frame& frame, std::string& error);
    bool close(std::string& error);

private:
    std::FILE* m_file = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// The picture at `path` as RGBA (top row first); false with a message.
bool loadPicture(const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h, std::string& error);

bool i420ToRgbaImage(const I420Frame& frame, std::vector<uint8_t>& rgba);
bool rgbaImageToI420(const uint8_t* rgba, int width, int height, I420Frame& frame);

bool writePng(const std::string& path, const I420Frame& frame, std::string& error);
// The input and the output side by side, with a gap between them.
bool writeBeforeAfterSheet(const std::string& path, const I420Frame& before, const I420Frame& after,
                           std::string& error);
// Frames at half size in rows of `columns`, in order, with gaps between them.
bool writeContactSheet(const std::string& path, const std::vector<I420Frame>& frames, int columns,
                       std::string& error);

}  // namespace hostsim
