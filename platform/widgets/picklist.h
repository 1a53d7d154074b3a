#pragma once
// A drop-down list that accepts no typing: the user can only choose one of its entries, and it
// may have no entry chosen (empty text).

#include <QComboBox>

namespace tarvo::widgets {

class PickList : public QComboBox {
    Q_OBJECT
public:
    explicit PickList(QWidget* parent = nullptr);

    // The chosen entry's text; empty when nothing is chosen.
    QString text() const;
    // Chooses the first entry equal to text (exact); chooses nothing and returns false when no
    // entry matches.
    bool selectText(const QString& text);
    // Chooses nothing.
    void clearSelection();
};

} // namespace tarvo::widgets
