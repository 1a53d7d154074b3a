#pragma once
// A date field that may be blank. It holds a date only (no time), shows it as "yyyy-MM-dd" (or
// the format given), offers a calendar drop-down, and is blanked by the user with Delete or
// Backspace while the whole text is selected, or by clear(). Typing a digit into a blank field
// starts from today's date.

#include <QDate>
#include <QDateEdit>

namespace tarvo::widgets {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // A null QDate when blank.
    QDate value() const;
    // A null or invalid date blanks the field.
    void setValue(const QDate& date);
    bool isBlank() const;
    void clear() override;

signals:
    // Emitted when the value changes, by the user or by setValue/clear; a null date when blank.
    void valueChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onDateChanged(const QDate& date);
    QDate m_last;
};

} // namespace tarvo::widgets
