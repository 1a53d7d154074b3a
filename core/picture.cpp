/*
 * Loads a picture file into a QImage, handing data that starts with the JPEG marker bytes to the
 * project's decoder and anything else to Qt; every failure gives a null image.
 */
#include "picture.h"

#include "platform/jpeg/jpegdecoder.h"

#include <QFile>
#include <QImageReader>

static void initialisePictures() {
    Q_INIT_RESOURCE(pictures);
}

QImage LoadPictureFile(const QString& fileName) {
    // The static initialiser registers the pictures resource bundle once, on the first call.
    static const bool resources = (initialisePictures(), true);
    Q_UNUSED(resources);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xFF\xD8")) { // JPEG
        try {
            return tarvo::jpeg::decodeJpeg(bytes);
        } catch (const std::exception&) {
            return {};
        }
    }
    return QImage::fromData(bytes);
}
