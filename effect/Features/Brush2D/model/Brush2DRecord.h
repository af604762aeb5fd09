#pragma once
// The fixed-width text in which a stroke's samples are exported and
// imported: a five-character run count k, k five-character run starts, then
// one 49-character cell per sample ("x+y+size+dx+dy", right-padded with '0').
// Imported text comes from the app and is checked before any of it is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VQE {

constexpr size_t BRUSH2D_CELL_WIDTH = 49;
constexpr size_t BRUSH2D_FIELD_WIDTH = 5;

// One sample as its cell, exactly 49 characters.  Values are clamped to what
// the cell can hold (NaN becomes 0).
std::string brush2dRecordCell(float x, float y, float size, float dx, float dy);
// The header of a stroke whose runs start at `starts`.
std::string brush2dRecordHeader(const std::vector<int32_t>& starts);
// Reads the cell at `cell` (49 characters) into x, y, size, dx, dy.
void brush2dParseCell(const char* cell, float* values);

struct Brush2DRecordHeader {
    std::vector<int32_t> starts;
    size_t length = 0;  // characters of the header
};

// Checks a record text of `count` samples: a non-negative count, a header
// that fits, run starts ascending within 0..count, and a text long enough
// for every cell.  On failure `why` says what is wrong.
bool brush2dReadRecordHeader(const char* text, int32_t count, Brush2DRecordHeader& header, std::string& why);

}  // namespace VQE
