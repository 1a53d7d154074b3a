#pragma once
// A number field: decimal or whole numbers, a range, a display format, and an empty state.
// While editing it accepts digits, one decimal point (decimal fields) and a leading minus (when
// the range allows negatives). When editing finishes (Enter, focus leaves) the text is checked
// against the range (clamped into it) and shown with the display format; an empty field stays
// empty, or shows 0 again when emptyAsZero is set.

#include <QLineEdit>

#include <optional>

namespace tarvo::widgets {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);

    // Decimal places accepted while typing; 0 makes a whole-number field. Default 2.
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    void setRange(double minimum, double maximum);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    // Number format of formatNumber ("#########0.####", "0.00"); empty shows the shortest text
    // with at most decimals() places.
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_format; }
    // When set, a field left empty shows 0 again. Default off.
    void setEmptyAsZero(bool on);

    bool isEmpty() const;
    // The number, or nullopt when empty.
    std::optional<double> number() const;
    // The number, 0 when empty.
    double value() const { return number().value_or(0.0); }
    // Shows the value with the display format (clamped into the range).
    void setValue(double value);
    // Empties the field (or shows 0 with emptyAsZero).
    void clear();

signals:
    // The number changed, while typing or by setValue/clear. An empty field reports 0; isEmpty()
    // tells the two apart.
    void valueChanged(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateValidator();
    void finishEditing();
    QString display(double value) const;

    int m_decimals = 2;
    double m_min = -1e15;
    double m_max = 1e15;
    QString m_format;
    bool m_emptyAsZero = false;
};

} // namespace tarvo::widgets
