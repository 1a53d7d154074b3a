#include "dateedit.h"

#include "platform/ui/clock.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace tarvo::widgets {

namespace {
// The blank state is the minimum date, shown as the special value text (a single blank).
const QDate blankDate(1752, 9, 14);
} // namespace

DateEdit::DateEdit(QWidget* parent)
    : QDateEdit(parent) {
    setCalendarPopup(true);
    // The popup names months and weekdays in Chinese, whatever the system's language; typed and
    // shown dates keep the fixed format.
    calendarWidget()->setLocale(QLocale(QLocale::Chinese, QLocale::China));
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
    const bool startsEditing = (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) ||
                               event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (isBlank() && startsEditing) {
        // Editing a blank field starts from today rather than from the blank marker's date.
        setDate(tarvo::ui::Clock::today());
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent* event) {
    QDateEdit::mousePressEvent(event);
    if (isBlank() && calendarWidget() && calendarWidget()->isVisible()) {
        // The drop-down of a blank field opens on the current month.
        const QDate today = tarvo::ui::Clock::today();
        calendarWidget()->setCurrentPage(today.year(), today.month());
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
