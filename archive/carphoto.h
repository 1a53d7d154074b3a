#pragma once
// The vehicle photo on the archive card: a box that shows the photo scaled to fit, or a note when
// the stored bytes cannot be shown, and the check of a chosen photo file.

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QString>

namespace archive {

// Photo files above this size are refused: the photo is read back whole every time its card opens.
inline constexpr qint64 MaxPhotoFileBytes = qint64(30) * 1024 * 1024;

// A chosen photo file: its bytes exactly as read (these are stored) and the picture for the box.
struct PhotoFile {
    QByteArray bytes;
    QImage picture;
};

// Reads and checks the file: it must be a JPEG picture that decodes completely. Throws
// tarvo::Error with the message to show (missing, empty, too large or not a decodable JPEG file).
PhotoFile readPhotoFile(const QString& path, QSize box);

// Clicks on the box emit clicked(). The picture is decoded at a scale near the box's size, so a
// large photo costs little time and memory.
class PhotoBox : public QLabel {
    Q_OBJECT
public:
    explicit PhotoBox(QWidget* parent = nullptr);

    // Shows the photo held in bytes. Bytes that do not decode as a JPEG picture leave the box
    // without a picture and show a note instead; returns whether a picture is shown.
    bool showBytes(const QByteArray& bytes);
    void showPicture(const QImage& picture);
    void clearPhoto();

    bool hasPicture() const { return !m_picture.isNull(); }
    // The picture as decoded for the box (null when none).
    QImage picture() const { return m_picture; }
    // The note shown instead of a picture ("" when none).
    QString note() const { return m_note; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    QImage m_picture;
    QString m_note;
};

} // namespace archive
