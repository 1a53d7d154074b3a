#include "dateedit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tarvo::widgets {

namespace {
// The blank state is the minimum date, shown as the special value text (a single blank).
const QDate blankDate(1752, 9, 14);
} // namespace

DateEdit::DateEdit(QWidget* parent)
    : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(blankDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(blankDate);
    connect(this, &QDateEdit::dateChanged, this, &DateEdit::onDateChanged);
}

QDate DateEdit::value() const {
    return isBlank() ? QDate() : date();
}

void DateEdit::setValue(const QDate& date) {
    setDate(date.isValid() ? date : blankDate);
}

bool DateEdit::isBlank() const {
    return date() == blankDate;
}

void DateEdit::clear() {
    setDate(blankDate);
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (erase && (isBlank() || lineEdit()->selectedText() == lineEdit()->text())) {
        clear();
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    if (isBlank()) {
        // Typing into a blank field starts from today.
        lineEdit()->selectAll();
    }
}

void DateEdit::onDateChanged(const QDate& date) {
    const QDate now = date == blankDate ? QDate() : date;
    if (now == m_last) {
        return;
    }
    m_last = now;
    emit valueChanged(now);
}

} // namespace tarvo::widgets
