#pragma once

#include <QString>
#include <QStringList>

namespace tarvo {

// A Windows-style INI file ("[section]" headers, "key=value" lines, ";" comments).
//
// Lookups follow Windows: section and key names are compared case-insensitively and trimmed, values
// are trimmed, and the first matching section and key win. The file is read as UTF-8, or as GB18030
// when its bytes are not valid UTF-8; a damaged or binary file simply yields no keys. Rewriting keeps
// every other line (comments, unknown sections and keys) in place and in order; the file is written
// in UTF-8 with the line ends it had (LF for a new file) and replaced atomically.
class IniFile {
public:
    IniFile() = default;
    // Loads path when it exists; otherwise starts empty. save() writes to path either way.
    explicit IniFile(const QString& path);

    // Reads path (remembered for save()). Returns false, leaving the contents empty, when the file
    // does not exist or cannot be read.
    bool load(const QString& path);
    // Replaces the contents by the given file bytes (the path stays as it was).
    void loadBytes(const QByteArray& bytes);

    const QString& path() const { return m_path; }

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Sets key in section: an existing line is replaced in place (keeping the key's spelling); a new key
    // goes after the section's last entry; a new section is appended at the end of the file.
    // Throws tarvo::Error when section, key or value holds a line break.
    void setValue(const QString& section, const QString& key, const QString& value);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // The file as it will be written (UTF-8).
    QByteArray toBytes() const;
    // Writes to path() atomically; throws tarvo::Error when the file cannot be written.
    void save() const;
    void saveAs(const QString& path);

private:
    struct Line {
        QString text;    // the line as read or written
        QString section; // for "[x]" lines: x trimmed, else empty
        QString key;     // for "key=value" lines: key trimmed, else empty
        bool isSection = false;
        bool isEntry = false;
    };
    static Line parse(const QString& text);
    // Index of the first "[section]" line, or -1.
    qsizetype findSection(const QString& section) const;
    // Index one past the section's last line (the next header or the end), starting from its header.
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString& key) const;

    QString m_path;
    QList<Line> m_lines;
    QString m_eol = QStringLiteral("\n");
};

} // namespace tarvo
