/*
 * Strips control characters from text fields as they are typed or pasted. Each widget's change
 * signal is connected to a lambda that cleans the text and writes it back only when cleaning
 * changed something. Line edits react to textEdited. Plain text edits react to textChanged, keep
 * their line breaks and are also cut to a maximum length.
 */
#include "archive/fieldguard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

namespace archive {

QString withoutControlCharacters(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Covers tab, CR, LF and the other C0 codes, plus DEL. For example, "a\tb" becomes "ab".
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F;
        if (!control || (keepLineBreaks && c == QLatin1Char('\n')))
            out.append(c);
    }
    return out;
}

void keepTypedTextClean(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString clean = withoutControlCharacters(text);
        // Returning early leaves the text and cursor alone when nothing was removed.
        if (clean == text)
            return;
        // The cursor moves back by the number of removed characters. Example: "a\tb" with the
        // cursor at 3 becomes "ab" with the cursor at 2. qMax keeps the position from going below
        // 0.
        const int cursor = edit->cursorPosition() - int(text.size() - clean.size());
        edit->setText(clean);
        edit->setCursorPosition(qMax(0, cursor));
    });
}

void keepTypedTextClean(QPlainTextEdit* edit, int maxLength) {
    // setPlainText below raises textChanged again. On that second run the text is already clean,
    // so the lambda returns at the comparison.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
        const QString text = edit->toPlainText();
        QString clean = withoutControlCharacters(text, true);
        // Cutting after cleaning means removed control characters do not count toward maxLength.
        if (maxLength > 0 && clean.size() > maxLength)
            clean.truncate(maxLength);
        if (clean == text)
            return;
        edit->setPlainText(clean);
        // setPlainText moves the cursor to the start, so it is put back at the end.
        edit->moveCursor(QTextCursor::End);
    });
}

} // namespace archive
