/*
 * Reads a chosen photo file under a size limit and decodes it for the box, turning each failure
 * into a tarvo::Error that carries the message to show. PhotoBox keeps the decoded picture or a
 * note in two fields. showBytes, showPicture and clearPhoto all set those fields and then call
 * render, the only place where the label's pixmap and text change. A resize renders again so the
 * scaled copy follows the box's size.
 */
#include "archive/carphoto.h"

#include "platform/jpeg/jpegdecoder.h"
#include "platform/text/error.h"

#include <QFile>
#include <QMouseEvent>
#include <QPixmap>

namespace archive {

PhotoFile readPhotoFile(const QString& path, QSize box) {
    QFile file(path);
    // The message carries both the path and the system's reason.
    if (!file.open(QIODevice::ReadOnly))
        throw tarvo::Error(QStringLiteral("对不起,无法读取图片文件 %1: %2").arg(path, file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded. A 47185920-byte
    // file is reported as "45.0 MB", over the 30 MB limit.
    if (file.size() > MaxPhotoFileBytes)
        throw tarvo::Error(QStringLiteral("对不起,图片文件 %1 有 %2 MB,超过 %3 MB,请选择较小的图片")
                               .arg(path)
                               .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
                               .arg(MaxPhotoFileBytes / (1024 * 1024)));
    PhotoFile photo;
    photo.bytes = file.readAll();
    // An empty file is refused here, so the decoder never gets zero bytes.
    if (photo.bytes.isEmpty())
        throw tarvo::Error(QStringLiteral("对不起,图片文件 %1 是空的").arg(path));
    // The decoder's own message is kept in parentheses, after the file's path.
    try {
        photo.picture = tarvo::jpeg::decodeJpegForBox(photo.bytes, box);
    } catch (const tarvo::Error& e) {
        throw tarvo::Error(QStringLiteral("对不起,%1 不是可以显示的JPEG图片(%2)").arg(path, e.message()));
    }
    return photo;
}

PhotoBox::PhotoBox(QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("imgCAR"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("单击选择车辆图片"));
}

bool PhotoBox::showBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        clearPhoto();
        return false;
    }
    try {
        // The photo is decoded for the label's current size.
        showPicture(tarvo::jpeg::decodeJpegForBox(bytes, size()));
        return true;
    } catch (const tarvo::Error& e) {
        // Bytes that fail to decode also drop any earlier picture, so hasPicture turns false and
        // the note takes the box.
        m_picture = QImage();
        m_note = QStringLiteral("车辆图片已损坏,无法显示\n(%1)").arg(e.message());
        render();
        return false;
    }
}

void PhotoBox::showPicture(const QImage& picture) {
    m_picture = picture;
    m_note.clear();
    render();
}

void PhotoBox::clearPhoto() {
    m_picture = QImage();
    m_note.clear();
    render();
}

void PhotoBox::render() {
    // The pixmap is cleared first so the label shows the text. With an empty note, the box is left
    // blank.
    if (m_picture.isNull()) {
        setPixmap(QPixmap());
        setText(m_note);
        return;
    }
    // contentsRect leaves out the frame. m_picture itself is never replaced by a scaled copy, so
    // repeated resizes always scale from the decoded picture.
    const QSize room = contentsRect().size();
    setPixmap(QPixmap::fromImage(m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PhotoBox::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The click counts only if the release is inside the box. A press that is dragged out and
    // released elsewhere emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void PhotoBox::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A note needs no redraw, since the label wraps its text by itself.
    if (!m_picture.isNull())
        render();
}

} // namespace archive
