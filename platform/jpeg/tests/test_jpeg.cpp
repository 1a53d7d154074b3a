// JPEG files are made at test time with TurboJPEG's compressor and decoded by tarvo_jpeg.

#include "platform/jpeg/jpegdecoder.h"
#include "platform/text/error.h"

#include <QBuffer>
#include <QTest>

#include <turbojpeg.h>

namespace {

// A colour gradient, so that a decoder mixing up channels or rows is caught.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 96));
    }
    return image;
}

enum class Kind { Rgb, Gray, Cmyk };

// Compresses the image; for Cmyk its colours are stored inverted, as Adobe applications do.
QByteArray compress(const QImage& source, Kind kind, int subsampling, bool progressive) {
    QImage pixels = kind == Kind::Gray ? source.convertToFormat(QImage::Format_Grayscale8) : source;
    int pixelFormat = kind == Kind::Gray ? TJPF_GRAY : TJPF_BGRA;
    if (kind == Kind::Cmyk) {
        pixelFormat = TJPF_CMYK;
        for (int y = 0; y < pixels.height(); ++y) {
            uchar* p = pixels.scanLine(y);
            for (int x = 0; x < pixels.width(); ++x, p += 4) {
                const QRgb rgb = source.pixel(x, y);
                p[0] = uchar(qRed(rgb));
                p[1] = uchar(qGreen(rgb));
                p[2] = uchar(qBlue(rgb));
                p[3] = 255; // no black ink
            }
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    const int result =
        tjCompress2(handle, pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()), pixels.height(),
                    pixelFormat, &jpeg, &size, kind == Kind::Gray ? TJSAMP_GRAY : subsampling, 95, flags);
    QByteArray out =
        result == 0 ? QByteArray(reinterpret_cast<const char*>(jpeg), qsizetype(size)) : QByteArray();
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// Mean absolute difference per channel.
double difference(const QImage& a, const QImage& b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * a.width() * a.height());
}

QByteArray sample() {
    return compress(gradient(48, 32), Kind::Rgb, TJSAMP_420, false);
}

// Position just after the marker's two bytes, or -1.
qsizetype afterMarker(const QByteArray& jpeg, char marker) {
    const qsizetype at = jpeg.indexOf(QByteArray("\xFF") + marker);
    return at < 0 ? -1 : at + 2;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestJpeg : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void failures_data();
    void failures();
    void pixelLimitIsInclusive();
    void decodesForABox_data();
    void decodesForABox();
    void damagedFilesNeverCrash();
};

void TestJpeg::decodes_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("subsampling");
    QTest::addColumn<bool>("progressive");
    QTest::newRow("colour 4:4:4") << Kind::Rgb << QSize(64, 48) << int(TJSAMP_444) << false;
    QTest::newRow("colour 4:2:0, partial blocks") << Kind::Rgb << QSize(33, 17) << int(TJSAMP_420) << false;
    QTest::newRow("colour 4:2:2, progressive") << Kind::Rgb << QSize(100, 60) << int(TJSAMP_422) << true;
    QTest::newRow("one pixel") << Kind::Rgb << QSize(1, 1) << int(TJSAMP_444) << false;
    QTest::newRow("grey") << Kind::Gray << QSize(40, 30) << int(TJSAMP_GRAY) << false;
    QTest::newRow("cmyk") << Kind::Cmyk << QSize(32, 24) << int(TJSAMP_444) << false;
}

void TestJpeg::decodes() {
    QFETCH(Kind, kind);
    QFETCH(QSize, size);
    QFETCH(int, subsampling);
    QFETCH(bool, progressive);
    const QImage source = gradient(size.width(), size.height());
    const QByteArray jpeg = compress(source, kind, subsampling, progressive);
    QVERIFY(!jpeg.isEmpty());

    const QImage image = tarvo::jpeg::decodeJpeg(jpeg);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), kind == Kind::Gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    const QImage expected = kind == Kind::Gray ? source.convertToFormat(QImage::Format_Grayscale8) : source;
    QVERIFY2(difference(image, expected) < 4.0, qPrintable(QString::number(difference(image, expected))));
}

void TestJpeg::failures_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fragment");
    const QByteArray jpeg = sample();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    gradient(8, 8).save(&buffer, "PNG");

    QByteArray flipped = jpeg;
    for (qsizetype i = afterMarker(jpeg, '\xDA') + 12; i < flipped.size() - 2; ++i) // scan data
        flipped[i] = char(flipped[i] ^ 0xFF);

    // The frame header claims 60000 x 60000 pixels.
    QByteArray bomb = jpeg;
    const qsizetype frame = afterMarker(jpeg, '\xC0');
    for (int i : {3, 5}) {
        bomb[frame + i] = '\xEA';
        bomb[frame + i + 1] = '\x60';
    }

    const qsizetype scanData = afterMarker(jpeg, '\xDA') + 12;
    const QString notJpeg = QStringLiteral("Not a JPEG file");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("为空");
    QTest::newRow("garbage") << QByteArray("this is not a picture at all") << notJpeg;
    QTest::newRow("png") << png << notJpeg;
    QTest::newRow("first 20 bytes") << jpeg.left(20) << QStringLiteral("图片头不完整");
    QTest::newRow("cut in the header")
        << jpeg.left(scanData - 20) << QStringLiteral("Invalid JPEG file structure");
    QTest::newRow("cut in the picture data")
        << jpeg.left((scanData + jpeg.size()) / 2) << QStringLiteral("Premature end");
    QTest::newRow("flipped bytes") << flipped << QStringLiteral("Corrupt JPEG data");
    QTest::newRow("60000 x 60000") << bomb << QStringLiteral("60000×60000");
}

// Every failure is a tarvo::Error carrying the reason, never a crash or a half-grey picture.
void TestJpeg::failures() {
    QFETCH(QByteArray, data);
    QFETCH(QString, fragment);
    try {
        const QImage image = tarvo::jpeg::decodeJpeg(data);
        QFAIL(qPrintable(QStringLiteral("decoded a %1x%2 picture").arg(image.width()).arg(image.height())));
    } catch (const tarvo::Error& e) {
        QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
    }
}

void TestJpeg::pixelLimitIsInclusive() {
    const QByteArray jpeg = sample(); // 48 x 32 = 1536 pixels
    QCOMPARE(tarvo::jpeg::decodeJpeg(jpeg, 1536).size(), QSize(48, 32));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, tarvo::jpeg::decodeJpeg(jpeg, 1535));
}

void TestJpeg::decodesForABox_data() {
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("decoded");
    // The picture is 800 x 600; the decoder scales by eighths.
    QTest::newRow("a small box: one eighth") << QSize(100, 60) << QSize(100, 75);
    QTest::newRow("just wider than one eighth: one quarter") << QSize(101, 60) << QSize(200, 150);
    QTest::newRow("larger than the picture: full size") << QSize(1000, 900) << QSize(800, 600);
    QTest::newRow("no box: full size") << QSize() << QSize(800, 600);
}

// A picture decoded for a box is the smallest scale covering the box, and shows the same picture.
void TestJpeg::decodesForABox() {
    QFETCH(QSize, box);
    QFETCH(QSize, decoded);
    const QImage source = gradient(800, 600);
    const QByteArray jpeg = compress(source, Kind::Rgb, TJSAMP_420, false);
    const QImage image = tarvo::jpeg::decodeJpegForBox(jpeg, box);
    QCOMPARE(image.size(), decoded);
    const QImage expected = source.scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(difference(image, expected) < 6.0, qPrintable(QString::number(difference(image, expected))));

    // A file cut short is refused at every scale, although a scaled decode skips most pixels.
    const qsizetype scanData = afterMarker(jpeg, '\xDA') + 12;
    QVERIFY_THROWS_EXCEPTION(tarvo::Error,
                             tarvo::jpeg::decodeJpegForBox(jpeg.left((scanData + jpeg.size()) / 2), box));
}

// Each byte of a small file inverted in turn: the decoder either reports an error or returns a
// picture of a size the header allows. Run under valgrind or the sanitizers, this also checks
// that damaged data never makes it read or write out of bounds.
void TestJpeg::damagedFilesNeverCrash() {
    const QByteArray jpeg = sample();
    int errors = 0;
    for (qsizetype i = 0; i < jpeg.size(); ++i) {
        QByteArray damaged = jpeg;
        damaged[i] = char(damaged[i] ^ 0xFF);
        try {
            const QImage image = tarvo::jpeg::decodeJpeg(damaged, 1 << 20);
            QVERIFY(!image.isNull());
        } catch (const tarvo::Error& e) {
            QVERIFY(!e.message().isEmpty());
            ++errors;
        }
    }
    QVERIFY(errors > 0);
}

QTEST_GUILESS_MAIN(TestJpeg)
#include "test_jpeg.moc"
