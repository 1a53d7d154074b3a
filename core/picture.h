#pragma once

#include <QImage>
#include <QString>

// Reads a picture file (JPEG through the project's decoder, other formats through Qt). A file
// that is missing or cannot be decoded gives a null image.
QImage LoadPictureFile(const QString& fileName);
