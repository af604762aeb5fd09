#include "tools/hostsim/FrameIO.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/host_sdk/PixelConvert.h"
#include "render_core/util/image/DecodeBudget.h"

namespace hostsim {
namespace {

long fileSize(std::FILE* f) {
    const long at = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::fseek(f, at, SEEK_SET);
    return size;
}

// Reads one line (up to '\n', which is dropped) of at most `limit` bytes.
bool readLine(std::FILE* f, std::string& line, size_t limit) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') return true;
        if (line.size() >= limit) return false;
        line.push_back(static_cast<char>(c));
    }
    return false;
}

class Y4mSource : public FrameSource {
public:
    Y4mSource(std::FILE* f, int w, int h, int count) : m_file(f), m_width(w), m_height(h), m_count(count) {}
    ~Y4mSource() override { std::fclose(m_file); }

    bool next(I420Frame& frame) override {
        std::string line;
        const long at = std::ftell(m_file);
        if (std::fgetc(m_file) == EOF) return false;  // clean end
        std::fseek(m_file, at, SEEK_SET);
        if (!readLine(m_file, line, 1024) || line.compare(0, 5, "FRAME") != 0) {
            m_error = "malformed Y4M frame header";
            return false;
        }
        // The header's size is only a claim: the file must hold the frame
        // before a frame's worth of memory is taken for it.
        const size_t bytes = tavro::media::i420Size(m_width, m_height);
        const long here = std::ftell(m_file);
        const long size = fileSize(m_file);
        if (here < 0 || size < here || static_cast<unsigned long>(size - here) < bytes) {
            m_error = "truncated Y4M frame";
            return false;
        }
        frame.width = m_width;
        frame.height = m_height;
        frame.data.resize(bytes);
        if (std::fread(frame.data.data(), 1, frame.data.size(), m_file) != frame.data.size()) {
            m_error = "truncated Y4M frame";
            return false;
        }
        return true;
    }
    int frameCount() const override { return m_count; }

private:
    std::FILE* m_file;
    int m_width, m_height, m_count;
};

class RawSource : public FrameSource {
public:
    RawSource(std::FILE* f, int w, int h, int count) : m_file(f), m_width(w), m_height(h), m_count(count) {}
    ~RawSource() override { std::fclose(m_file); }

    bool next(I420Frame& frame) override {
        if (m_read == m_count) return false;
        frame.width = m_width;
        frame.height = m_height;
        frame.data.resize(tavro::media::i420Size(m_width, m_height));
        if (std::fread(frame.data.data(), 1, frame.data.size(), m_file) != frame.data.size()) {
            m_error = "truncated raw I420 frame";
            return false;
        }
        ++m_read;
        return true;
    }
    int frameCount() const override { return m_count; }

private:
    std::FILE* m_file;
    int m_width, m_height, m_count, m_read = 0;
};

class RepeatSource : public FrameSource {
public:
    RepeatSource(I420Frame frame, int count) : m_frame(std::move(frame)), m_count(count) {}
    bool next(I420Frame& frame) override {
        if (m_given >= m_count) return false;
        ++m_given;
        frame = m_frame;
        return true;
    }
    int frameCount() const override { return m_count; }

private:
    I420Frame m_frame;
    int m_count, m_given = 0;
};

bool validSize(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

class MovingPictureSource : public FrameSource {
public:
    MovingPictureSource(std::vector<uint8_t> rgba, int w, int h, int count, int width, int height,
                        const PictureMotion& motion)
        : m_rgba(std::move(rgba)), m_w(w), m_h(h), m_count(count), m_width(width), m_height(height),
          m_motion(motion), m_out(static_cast<size_t>(width) * height * 4) {}
    bool next(I420Frame& frame) override {
        if (m_given >= m_count) return false;
        const float t = m_count > 1 ? static_cast<float>(m_given) / static_cast<float>(m_count - 1) : 0.0f;
        const float zoom = m_motion.zoomFrom + (m_motion.zoomTo - m_motion.zoomFrom) * t;
        const float ox = m_width * 0.5f + m_motion.dx * m_given, oy = m_height * 0.5f + m_motion.dy * m_given;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                // The picture point under this pixel's centre, sampled bilinearly.
                const float sx = (x + 0.5f - ox) / zoom + m_w * 0.5f - 0.5f;
                const float sy = (y + 0.5f - oy) / zoom + m_h * 0.5f - 0.5f;
                uint8_t* out = &m_out[(static_cast<size_t>(y) * m_width + x) * 4];
                sample(sx, sy, out);
            }
        ++m_given;
        return rgbaImageToI420(m_out.data(), m_width, m_height, frame);
    }
    int frameCount() const override { return m_count; }

private:
    void sample(float sx, float sy, uint8_t* out) const {
        if (!(sx >= 0 && sy >= 0 && sx <= m_w - 1 && sy <= m_h - 1)) {
            out[0] = out[1] = out[2] = 0;
            out[3] = 255;
            return;
        }
        const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
        const int x1 = std::min(x0 + 1, m_w - 1), y1 = std::min(y0 + 1, m_h - 1);
        const float fx = sx - x0, fy = sy - y0;
        for (int c = 0; c < 4; ++c) {
            auto at = [&](int x, int y) { return static_cast<float>(m_rgba[(static_cast<size_t>(y) * m_w + x) * 4 + c]); };
            const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
            const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
            out[c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * fy));
        }
    }

    std::vector<uint8_t> m_rgba;
    int m_w, m_h, m_count, m_width, m_height;
    PictureMotion m_motion;
    std::vector<uint8_t> m_out;
    int m_given = 0;
};

}  // namespace

// The picture at `path` as RGBA; false with a message.
bool loadPicture(const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h, std::string& error) {
    int channels = 0;
    if (!stbi_info(path.c_str(), &w, &h, &channels)) {
        error = path + ": not a readable picture";
        return false;
    }
    // The render core's decoders take no more pixels than this either; a
    // header alone may announce gigabytes.
    if (!validSize(w, h) || !VRC::withinDecodeBudget(w, h)) {
        error = path + ": picture size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
        return false;
    }
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "decoding failed");
        return false;
    }
    rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

std::unique_ptr<FrameSource> openY4m(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return nullptr;
    }
    std::string header;
    if (!readLine(f, header, 1024) || header.compare(0, 10, "YUV4MPEG2 ") != 0) {
        std::fclose(f);
        error = path + ": not a Y4M file";
        return nullptr;
    }
    int w = 0, h = 0;
    std::istringstream fields(header.substr(10));
    std::string field;
    while (fields >> field) {
        const char tag = field[0];
        const std::string value = field.substr(1);
        if (tag == 'W' || tag == 'H') {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || v <= 0 || v > kMaxSide) {
                std::fclose(f);
                error = path + ": bad Y4M size field " + field;
                return nullptr;
            }
            (tag == 'W' ? w : h) = static_cast<int>(v);
        } else if (tag == 'C') {
            if (value != "420" && value != "420jpeg" && value != "420paldv" && value != "420mpeg2") {
                std::fclose(f);
                error = path + ": Y4M colour space " + value + " is not 8-bit 4:2:0";
                return nullptr;
            }
        }
    }
    if (!validSize(w, h)) {
        std::fclose(f);
        error = path + ": Y4M header has no valid W and H";
        return nullptr;
    }
    const long headerEnd = std::ftell(f);
    const long size = fileSize(f);
    const long perFrame = static_cast<long>(tavro::media::i420Size(w, h)) + 6;  // "FRAME\n"
    if (size < 0 || size - headerEnd < perFrame) {
        std::fclose(f);
        error = path + ": Y4M file holds no whole " + std::to_string(w) + "x" + std::to_string(h) + " frame";
        return nullptr;
    }
    const int count = static_cast<int>((size - headerEnd + perFrame - 1) / perFrame);
    return std::make_unique<Y4mSource>(f, w, h, count);
}

std::unique_ptr<FrameSource> openRawI420(const std::string& path, int width, int height, std::string& error) {
    if (!validSize(width, height)) {
        error = "raw I420 input needs --size WxH";
        return nullptr;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return nullptr;
    }
    const long size = fileSize(f);
    const long frameBytes = static_cast<long>(tavro::media::i420Size(width, height));
    if (size <= 0 || size % frameBytes != 0) {
        std::fclose(f);
        error = path + ": size is not a whole number of " + std::to_string(width) + "x" +
                std::to_string(height) + " I420 frames";
        return nullptr;
    }
    return std::make_unique<RawSource>(f, width, height, static_cast<int>(size / frameBytes));
}

std::unique_ptr<FrameSource> openPicture(const std::string& path, std::string& error, int count) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!loadPicture(path, rgba, w, h, error)) return nullptr;
    I420Frame frame;
    if (!rgbaImageToI420(rgba.data(), w, h, frame)) {
        error = path + ": conversion failed";
        return nullptr;
    }
    return repeatFrame(std::move(frame), count < 1 ? 1 : count);
}

bool parsePictureMotion(const std::string& text, PictureMotion& out) {
    PictureMotion m;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &m.dx, &m.dy, &m.zoomFrom, &m.zoomTo, &tail);
    if (n != 2 && n != 4) return false;
    if (n == 2) m.zoomFrom = m.zoomTo = 1;
    const bool sane = std::isfinite(m.dx) && std::isfinite(m.dy) && std::fabs(m.dx) <= kMaxSide &&
                      std::fabs(m.dy) <= kMaxSide && m.zoomFrom > 0 && m.zoomFrom <= 16 && m.zoomTo > 0 &&
                      m.zoomTo <= 16;
    if (!sane) return false;
    out = m;
    return true;
}

std::unique_ptr<FrameSource> openMovingPicture(const std::string& path, int count, int width, int height,
                                               const PictureMotion& motion, std::string& error) {
    if (!validSize(width, height) || width % 2 || height % 2) {
        error = "a moving picture needs an even frame size, got " + std::to_string(width) + "x" +
                std::to_string(height);
        return nullptr;
    }
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!loadPicture(path, rgba, w, h, error)) return nullptr;
    return std::make_unique<MovingPictureSource>(std::move(rgba), w, h, count < 1 ? 1 : count, width, height, motion);
}

std::unique_ptr<FrameSource> repeatFrame(I420Frame frame, int count) {
    return std::make_unique<RepeatSource>(std::move(frame), count);
}

Y4mWriter::~Y4mWriter() {
    if (m_file) std::fclose(m_file);
}

bool Y4mWriter::open(const std::string& path, int width, int height, std::string& error) {
    if (!validSize(width, height)) {
        error = "bad Y4M output size";
        return false;
    }
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        error = "cannot write " + path;
        return false;
    }
    m_width = width;
    m_height = height;
    if (std::fprintf(m_file, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", width, height) < 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool Y4mWriter::write(const I420Frame& frame, std::string& error) {
    if (!m_file) {
        error = "Y4M output is not open";
        return false;
    }
    if (frame.width != m_width || frame.height != m_height ||
        frame.data.size() != tavro::media::i420Size(m_width, m_height)) {
        error = "a Y4M file holds frames of one size; got " + std::to_string(frame.width) + "x" +
                std::to_string(frame.height) + " after " + std::to_string(m_width) + "x" + std::to_string(m_height);
        return false;
    }
    if (std::fputs("FRAME\n", m_file) < 0 ||
        std::fwrite(frame.data.data(), 1, frame.data.size(), m_file) != frame.data.size()) {
        error = "writing a Y4M frame failed";
        return false;
    }
    return true;
}

bool Y4mWriter::close(std::string& error) {
    if (!m_file) return true;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!ok) error = "closing the Y4M output failed";
    return ok;
}

bool i420ToRgbaImage(const I420Frame& frame, std::vector<uint8_t>& rgba) {
    if (frame.data.size() != tavro::media::i420Size(frame.width, frame.height)) return false;
    rgba.resize(tavro::media::rgbaSize(frame.width, frame.height));
    return tavro::media::i420ToRgba(frame.data.data(), frame.width, frame.height, rgba.data());
}

bool rgbaImageToI420(const uint8_t* rgba, int width, int height, I420Frame& frame) {
    const size_t bytes = tavro::media::i420Size(width, height);
    if (!bytes) return false;
    frame.width = width;
    frame.height = height;
    frame.data.resize(bytes);
    return tavro::media::rgbaToI420(rgba, width, height, frame.data.data());
}

bool writePng(const std::string& path, const I420Frame& frame, std::string& error) {
    std::vector<uint8_t> rgba;
    if (!i420ToRgbaImage(frame, rgba) ||
        !stbi_write_png(path.c_str(), frame.width, frame.height, 4, rgba.data(), frame.width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool writeBeforeAfterSheet(const std::string& path, const I420Frame& before, const I420Frame& after,
                           std::string& error) {
    std::vector<uint8_t> a, b;
    if (!i420ToRgbaImage(before, a) || !i420ToRgbaImage(after, b)) {
        error = "cannot convert frames for " + path;
        return false;
    }
    const int gap = 8;
    const int width = before.width + gap + after.width;
    const int height = std::max(before.height, after.height);
    std::vector<uint8_t> sheet(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;  // opaque black background
    auto place = [&](const std::vector<uint8_t>& img, int w, int h, int x0) {
        for (int y = 0; y < h; ++y) {
            std::memcpy(&sheet[(static_cast<size_t>(y) * width + x0) * 4], &img[static_cast<size_t>(y) * w * 4],
                        static_cast<size_t>(w) * 4);
        }
    };
    place(a, before.width, before.height, 0);
    place(b, after.width, after.height, before.width + gap);
    if (!stbi_write_png(path.c_str(), width, height, 4, sheet.data(), width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool writeContactSheet(const std::string& path, const std::vector<I420Frame>& frames, int columns,
                       std::string& error) {
    if (frames.empty() || columns < 1) {
        error = "no frames for " + path;
        return false;
    }
    const int gap = 4;
    const int tw = frames[0].width / 2, th = frames[0].height / 2;
    const int cols = std::min<int>(columns, static_cast<int>(frames.size()));
    const int rows = (static_cast<int>(frames.size()) + cols - 1) / cols;
    const int width = cols * tw + (cols - 1) * gap, height = rows * th + (rows - 1) * gap;
    std::vector<uint8_t> sheet(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;
    std::vector<uint8_t> rgba;
    for (size_t k = 0; k < frames.size(); ++k) {
        const I420Frame& f = frames[k];
        if (f.width / 2 != tw || f.height / 2 != th || !i420ToRgbaImage(f, rgba)) {
            error = "cannot convert frame " + std::to_string(k) + " for " + path;
            return false;
        }
        const int x0 = static_cast<int>(k % cols) * (tw + gap), y0 = static_cast<int>(k / cols) * (th + gap);
        // Each thumbnail pixel is the mean of a 2 x 2 block.
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) sum += rgba[(static_cast<size_t>(2 * y + j) * f.width + 2 * x + i) * 4 + c];
                    sheet[(static_cast<size_t>(y0 + y) * width + x0 + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, sheet.data(), width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace hostsim
