/*
 * Holds an INI file as an ordered list of parsed lines that keep their original text, so comments,
 * blank lines and untouched entries are written back as read. load() or loadBytes() fill the list.
 * value(), contains() and keys() find a header with findSection, bound its section with sectionEnd
 * and search it with findKey, comparing names trimmed and case-insensitively. setValue() replaces
 * or inserts lines, and save() joins them with the file's own line ending. Input may be UTF-8 or
 * GB18030, but output is always UTF-8.
 */
#include "inifile.h"

#include "codec.h"
#include "error.h"

#include <QFile>
#include <QSaveFile>

namespace tarvo {

// A file that cannot be opened leaves the list empty, but the path is still kept, so a later
// save() creates the file.
IniFile::IniFile(const QString& path) {
    load(path);
    m_path = path;
}

bool IniFile::load(const QString& path) {
    m_path = path;
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    loadBytes(file.readAll());
    return true;
}

void IniFile::loadBytes(const QByteArray& bytes) {
    m_lines.clear();
    // One CRLF anywhere makes every line end in CRLF when the file is written back.
    m_eol = bytes.contains("\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString text = decodeLocalText(bytes);
    qsizetype start = 0;
    // i runs up to text.size() so a last line without a terminator is still added; the check below
    // skips the empty piece after a final newline, so "a\nb\n" gives two lines, not three.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
            continue;
        if (i < text.size() || start < text.size())
            m_lines.append(parse(text.mid(start, i - start)));
        // A CR followed by LF ends one line, not two; a lone CR also ends a line.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

IniFile::Line IniFile::parse(const QString& text) {
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    // A '[' line with no later ']' is neither a section nor an entry, and the keys below it stay
    // in the previous section.
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            line.isSection = true;
            line.section = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (t.startsWith(u';'))
        return line;
    const qsizetype eq = t.indexOf(u'=');
    // eq > 0 requires a key: a line such as "=x" is kept as text but holds no entry.
    if (eq > 0) {
        line.isEntry = true;
        line.key = t.left(eq).trimmed();
    }
    return line;
}

static bool sameName(const QString& a, const QString& b) {
    // Only b is trimmed, because stored names were already trimmed by parse().
    return a.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// With duplicate headers only the first counts, and keys under later copies are never found.
qsizetype IniFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && sameName(m_lines[i].section, section))
            return i;
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < m_lines.size() && !m_lines[i].isSection)
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString& key) const {
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].isEntry && sameName(m_lines[i].key, key))
            return i;
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    const qsizetype header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const qsizetype header = findSection(section);
    const qsizetype line = header >= 0 ? findKey(header, key) : -1;
    if (line < 0)
        return defaultValue;
    const QString& text = m_lines[line].text;
    // Everything after the first '=' is the value, so "a = b=c" gives "b=c".
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // A line break would split the entry into separate lines on the next load.
    for (const QString* part : {&section, &key, &value})
        if (part->contains(u'\n') || part->contains(u'\r'))
            throw Error(QStringLiteral("INI 文件的节名、键名和值不能含有换行: %1").arg(*part));
    const QString entry = key.trimmed() + u'=' + value;
    qsizetype header = findSection(section);
    if (header < 0) {
        // A blank line goes before a new section unless the list is empty or already ends in a
        // blank line.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(parse(QString()));
        m_lines.append(parse(u'[' + section.trimmed() + u']'));
        m_lines.append(parse(entry));
        return;
    }
    const qsizetype existing = findKey(header, key);
    if (existing >= 0) {
        // Keeps the key's existing spelling, but the rewritten line has no spaces around '=' and
        // loses the old line's formatting.
        m_lines[existing] = parse(m_lines[existing].key + u'=' + value);
        return;
    }
    // After the section's last non-blank line, so blank lines that separate sections stay between them.
    qsizetype at = sectionEnd(header);
    while (at > header + 1 && m_lines[at - 1].text.trimmed().isEmpty())
        --at;
    m_lines.insert(at, parse(entry));
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Line& line : m_lines)
        if (line.isSection)
            names.append(line.section);
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    const qsizetype header = findSection(section);
    if (header < 0)
        return names;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].isEntry)
            names.append(m_lines[i].key);
    return names;
}

QByteArray IniFile::toBytes() const {
    QString text;
    for (const Line& line : m_lines)
        text += line.text + m_eol;
    // Every line, the last included, ends with m_eol, and the text is written as UTF-8 whatever it
    // was read as.
    return text.toUtf8();
}

void IniFile::save() const {
    QSaveFile file(m_path);
    // QSaveFile writes to a temporary file and only commit() replaces the target, so on failure
    // the old file stays as it was and Error is thrown.
    if (!file.open(QIODevice::WriteOnly) || file.write(toBytes()) < 0 || !file.commit())
        throw Error(QStringLiteral("无法写入文件 %1: %2").arg(m_path, file.errorString()));
}

void IniFile::saveAs(const QString& path) {
    // The new path is kept even when save() throws.
    m_path = path;
    save();
}

} // namespace tarvo
