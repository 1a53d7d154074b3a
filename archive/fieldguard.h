#pragma once
// Typed and pasted text of the archive screens' fields: control characters (pasted tabs, line
// breaks, terminal codes) are removed as they arrive; a several-line field keeps its line breaks
// and is held to its column's width.

class QLineEdit;
class QPlainTextEdit;
class QString;

namespace archive {

// The text without characters below U+0020 (and U+007F); keepLineBreaks keeps '\n'.
QString withoutControlCharacters(const QString& text, bool keepLineBreaks = false);

void keepTypedTextClean(QLineEdit* edit);
// Also cuts the text to maxLength characters (0: no limit).
void keepTypedTextClean(QPlainTextEdit* edit, int maxLength);

} // namespace archive
