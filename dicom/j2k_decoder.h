#pragma once
// Decoding of one JPEG 2000 frame (a bare codestream or a JP2 file) with
// OpenJPEG, into the sample layout of uncompressed DICOM pixel data. DCMTK has
// no JPEG 2000 decoder, so the DICOM data set hands the frame's fragments here.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace zv {

enum class J2kResult {
    Ok,
    BadStream,     // not a JPEG 2000 stream, or the decoder failed on it
    SizeMismatch,  // the stream describes another size or sample count than expected
    Unsupported,   // sub-sampled components, or deeper samples than the output holds
};

struct J2kFrameInfo {
    int precision = 0;       // bits a sample as coded (of the first component)
    bool is_signed = false;  // samples coded as signed (the first component)
    QString message;         // the decoder's complaint on failure
};

// Decodes data[0, size) into out, which holds width * height * components *
// bytes_per_sample bytes: samples interleaved by pixel (R, G, B for colour),
// 1 or 2 bytes each in host order. A sample keeps its coded bit pattern (a
// signed one in two's complement): read with the precision and signedness
// given back in info, it is the coded value. Bits Stored may say otherwise (a
// 16-bit codestream under Bits Stored 14): masking to it would cut values.
// The stream's size and sample count are checked against the expected ones
// before any pixel is decoded, so a lying header cannot make the decoder
// allocate more than the expected image needs.
J2kResult decode_j2k(const uint8_t* data, size_t size, int width, int height, int components,
                     int bytes_per_sample, uint8_t* out, J2kFrameInfo* info = nullptr);

}  // namespace zv
