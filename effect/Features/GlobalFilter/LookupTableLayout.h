#pragma once
// Layout of a colour lookup table image: 512 x 512 texels in 8 x 8 tiles of
// 64 x 64.  Tile t (0..63) holds blue level t and sits in tile column t mod 8,
// tile row t / 8; inside a tile red runs along x and green along y.  Row 0 of
// the image is texture y 0.  Header-only so that tools can share it.

namespace VQE {
namespace LookupTableLayout {

constexpr int SIZE = 512;
constexpr int TILE = 64;
constexpr int TILES_PER_ROW = 8;
constexpr int LEVELS = 64;

// The colour levels (each 0..63) the texel at (x, y) stands for.
struct Lattice {
    int r;
    int g;
    int b;
};

inline Lattice latticeAt(int x, int y) {
    return Lattice{x % TILE, y % TILE, (y / TILE) * TILES_PER_ROW + x / TILE};
}

}  // namespace LookupTableLayout
}  // namespace VQE
