/*
 * Reads and writes the enciphered parameter file as one byte array. Decoding strips the tag and
 * XORs with the fixed key; the plain text is then split into lines, and each line is matched by
 * the text before its first "=". SetParamValue rebuilds the whole text in UTF-8 with CR LF, so
 * text read as GB18030 is written back as UTF-8. WriteSysParams chains decode, three SetParamValue
 * calls and encode, then writes the result through writePrivateFile.
 */
#include "paramfile.h"

#include "platform/text/codec.h"
#include "platform/text/error.h"
#include "platform/text/privatefiles.h"

#include <QFile>
#include <QStringList>

namespace tarvo {
namespace {

QByteArray keyBytes() {
    return QByteArray(reinterpret_cast<const char*>(ParamFileKey.data()), ParamFileKey.size());
}

QByteArray tagBytes() {
    return QByteArray(reinterpret_cast<const char*>(ParamFileTag.data()), ParamFileTag.size());
}

// Lines split at CR LF, LF or CR; a final line end does not start another line.
QStringList splitLines(const QByteArray& plain) {
    // Example: "a=1\nb=2\rPWD=z" gives three lines, "X\r\n" gives one, an empty array gives none,
    // and "a\n\nb" keeps its empty middle line.
    const QString text = decodeLocalText(plain);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR followed by an LF is one line end; skipping the LF keeps it from closing an extra
        // empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // When the text ends in a line end, start equals its size and no empty line is added.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool lineHasName(const QString& line, const QString& name) {
    // Example: " dbname \t= CLGL" matches "DBName", a bare "PWD" is compared whole and matches
    // "PWD", and "PWDX=1" does not match "PWD".
    const qsizetype eq = line.indexOf(u'=');
    const QString lineName = eq < 0 ? line : line.left(eq);
    return lineName.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

qsizetype findLine(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lineHasName(lines[i], name))
            return i;
    return -1;
}

} // namespace

bool HasParamFileTag(const QByteArray& data) {
    return data.endsWith(tagBytes());
}

void XorParamStream(QByteArray& data, const QByteArray& key) {
    if (key.isEmpty())
        return;
    char* p = data.data();
    for (qsizetype i = 0; i < data.size(); ++i)
        p[i] = static_cast<char>(p[i] ^ key[i % key.size()]);
}

void EncodeParamFile(QByteArray& data) {
    XorParamStream(data, keyBytes());
    data.append(tagBytes());
}

bool DecodeParamFile(QByteArray& data) {
    if (!HasParamFileTag(data))
        return false;
    data.chop(ParamFileTag.size());
    XorParamStream(data, keyBytes());
    return true;
}

QString GetParamValue(const QByteArray& plain, const QString& name) {
    const QStringList lines = splitLines(plain);
    const qsizetype i = findLine(lines, name);
    if (i < 0)
        return {};
    // The first matching line may lack "=". It still claims the name, so a later "PWD=late" is
    // never reached.
    const qsizetype eq = lines[i].indexOf(u'=');
    return eq < 0 ? QString() : lines[i].mid(eq + 1);
}

QByteArray SetParamValue(const QByteArray& plain, const QString& name, const QString& value) {
    // Checked before anything is built. A line break would start a line of its own, which later
    // reads would take as another name.
    for (const QString* part : {&name, &value})
        if (part->contains(u'\n') || part->contains(u'\r'))
            throw Error(QStringLiteral("参数不能含有换行: %1").arg(*part));
    QStringList lines = splitLines(plain);
    const QString line = name.trimmed() + u'=' + value;
    const qsizetype i = findLine(lines, name);
    if (i < 0)
        lines.append(line);
    else
        lines[i] = line;
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

ParamFileStatus ReadSysParams(const QString& path, SysParams& params) {
    // Cleared first, so Missing and Malformed both leave all three fields empty.
    params = SysParams();
    QFile file(path);
    if (!file.exists())
        return ParamFileStatus::Missing;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件 %1: %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (!DecodeParamFile(data))
        return ParamFileStatus::Malformed;
    params.dbServer = GetParamValue(data, QStringLiteral("DBServer"));
    params.dbName = GetParamValue(data, QStringLiteral("DBName"));
    params.pwd = GetParamValue(data, QStringLiteral("PWD"));
    return ParamFileStatus::Ok;
}

void WriteSysParams(const QString& path, const SysParams& params) {
    QByteArray plain;
    QFile existing(path);
    // When the file cannot be opened, for example because it does not exist yet, plain stays empty
    // and all three lines are appended.
    if (existing.open(QIODevice::ReadOnly)) {
        plain = existing.readAll();
        // Untagged contents are dropped rather than read as plain text.
        if (!DecodeParamFile(plain))
            plain.clear();
        existing.close();
    }
    // Starting from empty text, this order gives DBServer, DBName, PWD; existing lines of these
    // names are replaced where they stand.
    plain = SetParamValue(plain, QStringLiteral("DBServer"), params.dbServer);
    plain = SetParamValue(plain, QStringLiteral("DBName"), params.dbName);
    plain = SetParamValue(plain, QStringLiteral("PWD"), params.pwd);
    EncodeParamFile(plain);
    writePrivateFile(path, plain); // the password is recovered from this file alone: owner only
}

} // namespace tarvo
