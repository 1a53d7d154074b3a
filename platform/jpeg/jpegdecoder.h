#pragma once
// JPEG decoding for the pictures the program shows (banner and splash pictures, vehicle photos).

#include <QByteArrayView>
#include <QImage>

namespace tarvo::jpeg {

// Pictures above this many pixels are refused before any memory is reserved for them, so a tiny
// file that claims huge dimensions cannot exhaust memory (64 megapixels take 256 MB decoded).
inline constexpr qint64 DefaultMaxPixels = qint64(64) * 1024 * 1024;

// Decodes a complete JPEG file: Format_Grayscale8 for grey pictures, Format_RGB32 otherwise
// (CMYK pictures are converted the way Adobe applications store them). Anything else - empty
// data, another format, a truncated or damaged file, more than maxPixels pixels - throws
// tarvo::Error whose message includes the decoder's own text.
QImage decodeJpeg(QByteArrayView data, qint64 maxPixels = DefaultMaxPixels);

// Decodes a complete JPEG file for showing it in a box: at the smallest of the decoder's scales
// (1/8 ... 1) that still covers the box in both directions, so a 20-megapixel photo shown in a
// small box costs a fraction of a full decode. The whole file is still checked: damaged data
// throws as decodeJpeg does. maxPixels applies to the decoded (scaled) picture.
QImage decodeJpegForBox(QByteArrayView data, QSize box, qint64 maxPixels = DefaultMaxPixels);

} // namespace tarvo::jpeg
