/*
 * Holds a QLineEdit's text to a regex validator while the user types. On editingFinished or when
 * focus leaves, it turns the text into the clamped, formatted number. number() parses the trimmed
 * text with the C locale, so '.' is the decimal point whatever the user's locale. display() uses
 * the explicit format or builds one from decimals. setValue and clear emit valueChanged
 * themselves, because setText raises no textEdited.
 */
#include "numberedit.h"

#include "displayformat.h"

#include <QLocale>
#include <QRegularExpressionValidator>

#include <cmath>

namespace tarvo::widgets {

NumberEdit::NumberEdit(QWidget* parent)
    : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    // textEdited fires only for typing, so a half-typed "-" reports 0.
    connect(this, &QLineEdit::textEdited, this, [this] { emit valueChanged(value()); });
    connect(this, &QLineEdit::editingFinished, this, &NumberEdit::finishEditing);
}

void NumberEdit::setDecimals(int decimals) {
    m_decimals = qMax(0, decimals);
    updateValidator();
}

void NumberEdit::setRange(double minimum, double maximum) {
    m_min = qMin(minimum, maximum);
    m_max = qMax(minimum, maximum);
    updateValidator();
    if (!isEmpty()) {
        setValue(value());
    }
}

void NumberEdit::setDisplayFormat(const QString& format) {
    m_format = format;
    if (!isEmpty()) {
        setValue(value());
    }
}

void NumberEdit::setEmptyAsZero(bool on) {
    m_emptyAsZero = on;
    if (on && isEmpty()) {
        clear();
    }
}

void NumberEdit::updateValidator() {
    const QString sign = m_min < 0 ? QStringLiteral("-?") : QString();
    // With a negative minimum and 2 decimals the pattern is ^-?\d*(\.\d{0,2})?$, which accepts
    // "-12.3" and "-" and rejects "12.345" and "1e5".
    const QString fraction = m_decimals > 0 ? QStringLiteral("(\\.\\d{0,%1})?").arg(m_decimals) : QString();
    setValidator(
        new QRegularExpressionValidator(QRegularExpression("^" + sign + "\\d*" + fraction + "$"), this));
}

bool NumberEdit::isEmpty() const {
    return !number().has_value();
}

std::optional<double> NumberEdit::number() const {
    const QString t = text().trimmed();
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok) {
        // "." or "-" alone while typing, or nothing at all.
        return std::nullopt;
    }
    return v;
}

QString NumberEdit::display(double value) const {
    if (!m_format.isEmpty()) {
        return formatNumber(value, m_format);
    }
    // With 2 decimals the format is "0.##", so 2.5 shows "2.5" and 2.0 shows "2".
    return formatNumber(value, m_decimals > 0 ? QStringLiteral("0.") + QString(m_decimals, QLatin1Char('#'))
                                              : QStringLiteral("0"));
}

void NumberEdit::setValue(double value) {
    const double clamped = qBound(m_min, value, m_max);
    const QString shown = display(clamped);
    if (shown != text()) {
        setText(shown);
    }
    emit valueChanged(clamped);
}

void NumberEdit::clear() {
    if (m_emptyAsZero) {
        // setValue clamps, so with range 1..10 an emptyAsZero field shows "1", not "0".
        setValue(0);
        return;
    }
    QLineEdit::clear();
    emit valueChanged(0);
}

void NumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    finishEditing();
}

void NumberEdit::finishEditing() {
    if (const auto n = number()) {
        // Typing "5." shows "5", and "12" with maximum 10 shows "10". Text already in its final
        // form is left alone, so running this from both editingFinished and focus-out does no
        // harm.
        if (display(qBound(m_min, *n, m_max)) != text()) {
            setValue(*n);
        }
    } else if (m_emptyAsZero || !text().isEmpty()) {
        clear();
    }
}

} // namespace tarvo::widgets
