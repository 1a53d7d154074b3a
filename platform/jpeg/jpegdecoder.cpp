/*
 * Decodes JPEG bytes into a QImage with the TurboJPEG API, optionally at a reduced scale. decode()
 * reads the header, picks the scale and checks the pixel limit before any image memory is
 * allocated, then decompresses straight into the QImage's buffer. CMYK pictures are decoded as
 * four-byte pixels and converted to RGB afterwards. The handle is owned by a unique_ptr, so it is
 * destroyed whenever a step throws. The two public functions differ only in whether a box is
 * passed.
 */
#include "jpegdecoder.h"

#include "platform/text/error.h"

#include <QSysInfo>

#include <turbojpeg.h>

#include <limits>
#include <memory>

namespace tarvo::jpeg {

namespace {

struct HandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

tarvo::Error failure(const QString& reason) {
    return tarvo::Error(QStringLiteral("图片解码失败: %1").arg(reason));
}

// With a null handle the library reports its global error text, which decode() uses when creating
// the handle fails.
tarvo::Error libraryFailure(tjhandle handle) {
    return failure(QString::fromLocal8Bit(tjGetErrorStr2(handle)));
}

// Adobe applications store CMYK inverted (255 = no ink); converts such pixels in place to RGB32.
void cmykToRgb(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        uchar* pixel = image.scanLine(y);
        auto* out = reinterpret_cast<QRgb*>(pixel);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            const int k = pixel[3];
            // With inverted storage, K scales each channel: (200,100,50,K=255) stays (200,100,50),
            // and K=128 gives (100,50,25). The four bytes are read before the same pixel is
            // overwritten.
            out[x] = qRgb(pixel[0] * k / 255, pixel[1] * k / 255, pixel[2] * k / 255);
        }
    }
}

// Decodes at the smallest scale whose picture covers box (an empty box: full size).
QImage decode(QByteArrayView data, QSize box, qint64 maxPixels) {
    if (data.isEmpty())
        throw failure(QStringLiteral("图片数据为空"));
    // The library takes the length as unsigned long, which can be narrower than the size of the
    // data.
    if (quint64(data.size()) > std::numeric_limits<unsigned long>::max())
        throw failure(QStringLiteral("图片数据过大"));
    const Handle handle(tjInitDecompress());
    if (!handle)
        throw libraryFailure(nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const auto size = static_cast<unsigned long>(data.size());

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, size, &width, &height, &subsampling, &colorspace) != 0)
        throw libraryFailure(handle.get());
    // A header cut short can be reported as a success with no dimensions.
    if (width <= 0 || height <= 0)
        throw failure(QStringLiteral("图片头不完整"));
    if (!box.isEmpty()) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        tjscalingfactor best{1, 1};
        // Each factor is compared with the current best, so their order does not matter. For
        // 800x600 and a 100x60 box, 1/8 gives 100x75 and wins; for a 101x60 box, 1/8 is too narrow
        // and 1/4 (200x150) is chosen.
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num * best.denom < best.num * f.denom && TJSCALED(width, f) >= box.width() &&
                TJSCALED(height, f) >= box.height())
                best = f;
        }
        width = TJSCALED(width, best);
        height = TJSCALED(height, best);
    }
    // Checked on the scaled size, before the QImage allocation.
    if (qint64(width) * height > maxPixels)
        throw failure(QStringLiteral("图片尺寸 %1×%2 过大").arg(width).arg(height));

    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    QImage::Format format = QImage::Format_RGB32;
    // BGRA on a little-endian machine, and ARGB on a big-endian one, matches the byte order of
    // Format_RGB32 in memory.
    int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRA : TJPF_ARGB;
    if (colorspace == TJCS_GRAY) {
        format = QImage::Format_Grayscale8;
        pixelFormat = TJPF_GRAY;
    } else if (cmyk) {
        pixelFormat = TJPF_CMYK;
    }
    QImage image(width, height, format);
    if (image.isNull())
        throw failure(QStringLiteral("内存不足, 无法显示 %1×%2 的图片").arg(width).arg(height));

    // Warnings (a truncated or corrupt file) end decoding as errors; a progressive file with an
    // absurd number of scans is refused.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    // The pitch is taken from bytesPerLine because QImage pads each line to four bytes: a grey
    // picture 33 pixels wide uses 36 bytes per line.
    if (tjDecompress2(handle.get(), bytes, size, image.bits(), width, int(image.bytesPerLine()), height,
                      pixelFormat, flags) != 0)
        throw libraryFailure(handle.get());
    if (cmyk)
        cmykToRgb(image);
    return image;
}

} // namespace

QImage decodeJpeg(QByteArrayView data, qint64 maxPixels) {
    return decode(data, QSize(), maxPixels);
}

QImage decodeJpegForBox(QByteArrayView data, QSize box, qint64 maxPixels) {
    return decode(data, box, maxPixels);
}

} // namespace tarvo::jpeg
