#pragma once
#include <vector>

namespace hostsim {

// Renders the built-in test pattern (colour bars over a luminance ramp with a
// centred disc) with GL into a width×height RGBA8 image, top row first.
// Needs a current GL context; returns false on any GL failure.
bool renderTestPattern(int width, int height, std::vector<unsigned char>& rgba);

}  // namespace hostsim
