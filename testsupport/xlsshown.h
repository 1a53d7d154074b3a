#pragma once
// The first sheet of an .xls file as xlrd (python3-xlrd, an independent reader) reads it, with each
// cell's type, value, number format and the text a spreadsheet shows for it (xls_shown.py beside
// this file). Header only, Qt Core and Qt Test.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTest>

namespace tarvo::test {

// One cell read back: type "empty", "blank", "text", "number" or "date"; value (text, number, or
// "YYYY-MM-DD HH:MM:SS" for a date); format (the number format code); shown (as displayed).
struct XlsCell {
    QString type;
    QVariant value;
    QString format;
    QString shown;
};

// Rows of cells; empty (and a warning) when xlrd could not read the file or complained about it.
inline QList<QList<XlsCell>> readXlsShown(const QString& path) {
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/testsupport/xls_shown.py"), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        qWarning().noquote() << "xlrd failed:" << python.readAllStandardError();
        return {};
    }
    const QJsonObject book = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    if (!book[QStringLiteral("log")].toString().isEmpty()) {
        qWarning().noquote() << "xlrd:" << book[QStringLiteral("log")].toString();
        return {};
    }
    QList<QList<XlsCell>> rows;
    for (const QJsonValue row : book[QStringLiteral("rows")].toArray()) {
        QList<XlsCell> cells;
        for (const QJsonValue cell : row.toArray()) {
            const QJsonObject c = cell.toObject();
            cells.append({c[QStringLiteral("type")].toString(), c[QStringLiteral("value")].toVariant(),
                          c[QStringLiteral("format")].toString(), c[QStringLiteral("shown")].toString()});
        }
        rows.append(cells);
    }
    return rows;
}

} // namespace tarvo::test
