#pragma once
// Hamming distance over 64-bit words, the inner loop of word assignment and of
// every database query.  The portable form counts bits by parallel addition;
// the form built with the vector extensions (which bring the population-count
// instruction) counts each word with one instruction.
#include <cstddef>
#include <cstdint>

namespace vorpa {
namespace DBoW3 {

// Bits that differ in the first `words` 64-bit words of a and b (unaligned).
uint64_t hammingWords(const uint8_t* a, const uint8_t* b, size_t words);

namespace kernels {
uint64_t HammingWordsPortable(const uint8_t* a, const uint8_t* b, size_t words);
uint64_t HammingWordsAvx2(const uint8_t* a, const uint8_t* b, size_t words);
}  // namespace kernels

}  // namespace DBoW3
}  // namespace vorpa
