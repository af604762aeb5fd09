#include "effect/Features/Brush2D/model/Brush2DRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VQE {

namespace {

// "%2.2f" of a value in -999.99..999.99 takes at most 7 characters and
// "%1.3f" of one in -99.999..99.999 at most 7: a cell holds 39 of 49.
constexpr float kPositionLimit = 999.99f;
constexpr float kSizeLimit = 99.999f;
// A run count or start above this would not fit five characters.
constexpr int32_t kFieldLimit = 99999;

float bounded(float v, float limit) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -limit, limit);
}

// Reads at most five characters as a decimal integer; false when they hold none.
bool readField(const char* text, int32_t& out) {
    char field[BRUSH2D_FIELD_WIDTH + 1] = {};
    std::memcpy(field, text, BRUSH2D_FIELD_WIDTH);
    char* end = nullptr;
    const long v = std::strtol(field, &end, 10);
    if (end == field) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

std::string brush2dRecordCell(float x, float y, float size, float dx, float dy) {
    char cell[64];
    int n = std::snprintf(cell, sizeof(cell), "%2.2f+%2.2f+%1.3f+%2.2f+%2.2f", bounded(x, kPositionLimit),
                          bounded(y, kPositionLimit), bounded(size, kSizeLimit), bounded(dx, kPositionLimit),
                          bounded(dy, kPositionLimit));
    n = std::clamp(n, 0, static_cast<int>(BRUSH2D_CELL_WIDTH));
    std::string text(cell, static_cast<size_t>(n));
    text.resize(BRUSH2D_CELL_WIDTH, '0');
    return text;
}

std::string brush2dRecordHeader(const std::vector<int32_t>& starts) {
    char field[16];
    std::string text;
    std::snprintf(field, sizeof(field), "%5d", std::clamp(static_cast<int32_t>(starts.size()), 0, kFieldLimit));
    text += field;
    for (int32_t s : starts) {
        std::snprintf(field, sizeof(field), "%5d", std::clamp(s, 0, kFieldLimit));
        text += field;
    }
    return text;
}

void brush2dParseCell(const char* cell, float* values) {
    char text[BRUSH2D_CELL_WIDTH + 1] = {};
    std::memcpy(text, cell, BRUSH2D_CELL_WIDTH);
    for (int i = 0; i < 5; ++i) values[i] = 0.0f;
    std::sscanf(text, "%f+%f+%f+%f+%f", &values[0], &values[1], &values[2], &values[3], &values[4]);
}

bool brush2dReadRecordHeader(const char* text, int32_t count, Brush2DRecordHeader& header, std::string& why) {
    header = Brush2DRecordHeader();
    if (count < 0) {
        why = "negative sample count " + std::to_string(count);
        return false;
    }
    if (!text) {
        why = "no sample text";
        return false;
    }
    const size_t length = std::strlen(text);
    int32_t runs = 0;
    if (length < BRUSH2D_FIELD_WIDTH || !readField(text, runs)) {
        why = "no run count";
        return false;
    }
    if (runs < 0 || runs > kFieldLimit) {
        why = "run count " + std::to_string(runs) + " out of range";
        return false;
    }
    header.length = BRUSH2D_FIELD_WIDTH * (static_cast<size_t>(runs) + 1);
    if (length < header.length) {
        why = "text shorter than its header";
        return false;
    }
    header.starts.resize(static_cast<size_t>(runs));
    for (int32_t r = 0; r < runs; ++r) {
        int32_t start = 0;
        if (!readField(text + BRUSH2D_FIELD_WIDTH * (r + 1), start) || start < 0 || start > count ||
            (r > 0 && start <= header.starts[r - 1])) {
            why = "run starts are not ascending within the sample count";
            return false;
        }
        header.starts[r] = start;
    }
    if ((length - header.length) / BRUSH2D_CELL_WIDTH < static_cast<size_t>(count)) {
        why = "text shorter than " + std::to_string(count) + " cells";
        return false;
    }
    return true;
}

}  // namespace VQE
