#pragma once
// Network input and output value conversions: 8-bit image data into the
// engine's signed 8-bit, signed 16-bit and float input forms, and float or
// fixed-point outputs back into bytes.  They are the inner loops of every
// frame, so each has a portable and an AVX2 form, chosen once at load; both
// give the same bytes.  The bulk runs in blocks of 32 elements (16 for the
// 16-bit subtraction) and the rest one element at a time; where the two
// paths are defined differently (truncation against rounding) that is noted.
// Lengths count elements, buffers are packed, nothing allocates.

namespace cv {
class Mat;
}

namespace vorpa {

// out[i] = in[i] - mean, modulo 256, as a signed 8-bit value.
void SubtractMean(const unsigned char* in, signed char* out, int count, int mean);
// The same over an 8-bit image of any channel count, row by row; the output
// is packed even when the image rows are padded.
void SubtractMean(const cv::Mat& image, signed char* out, int mean);

// out[i] = in[i] - mean as a signed 16-bit value (wrapping).
void SubtractMean16(const unsigned char* in, short* out, int count, int mean);
void SubtractMean16(const cv::Mat& image, short* out, int mean);

// out[i] = (in[i] - m) * (1 / m); m = 127.5 maps 0..255 to -1..1.
void CvtInputAsFloat(const unsigned char* in, float* out, int count, float m);

// Float outputs in -1..1 back to 0..255.  Blocks: in * s + s truncated
// toward zero (negative and NaN give 0), saturated at 255.  Tail: in * 127.5
// + 127.5 rounded to nearest (ties to even) and clamped, whatever s is.
// Returns 0.
int CvtOutputAsUint8(const float* in, unsigned char* out, int count, float s);

// Fixed-point values of `fl` fraction bits, in -1..1, to 0..255.  Blocks:
// saturate_u8(int16(saturate_s16(in << (7 - fl)) + 128)) with an arithmetic
// right shift when 7 - fl is negative and the addition wrapping in 16 bits.
// Tail: in * 128 / 2^fl + 128 rounded to nearest, clamped.  Returns 2^-fl.
float ConvertInt16ToUint8(const short* in, unsigned char* out, int count, int fl);
float ConvertInt8ToUint8(const signed char* in, unsigned char* out, int count, int fl);

}  // namespace vorpa
