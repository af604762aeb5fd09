#include "tools/hostsim/FrameIO.h"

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

}  // namespace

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
    int w = 0, h = 0, channels = 0;
    if (!stbi_info(path.c_str(), &w, &h, &channels)) {
        error = path + ": not a readable picture";
        return nullptr;
    }
    // The render core's decoders take no more pixels than this either; a
    // header alone may announce gigabytes.
    if (!validSize(w, h) || !VRC::withinDecodeBudget(w, h)) {
        error = path + ": picture size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
        return nullptr;
    }
    unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!rgba) {
        error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "decoding failed");
        return nullptr;
    }
    I420Frame frame;
    const bool ok = rgbaImageToI420(rgba, w, h, frame);
    stbi_image_free(rgba);
    if (!ok) {
        error = path + ": conversion failed";
        return nullptr;
    }
    return repeatFrame(std::move(frame), count < 1 ? 1 : count);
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

}  // namespace hostsim
