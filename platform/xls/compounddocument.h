#pragma once
// Compound document (OLE2 structured storage, version 3, 512-byte sectors) holding a single
// stream, written sequentially to a device (internal to tarvo_xls).

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace tarvo::xls::detail {

// Writes a compound document whose one stream, streamName, is the concatenation of parts.
// Streams shorter than 4096 bytes are padded with zeros to that size, so they never need the
// mini stream. Throws tarvo::Error when the device refuses data.
void writeCompoundDocument(QIODevice& device, const QString& streamName, const QList<QByteArray>& parts);

} // namespace tarvo::xls::detail
