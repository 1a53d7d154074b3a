/*
 * A QComboBox without typing or insertion, where index -1 is the "nothing chosen" state that
 * text() reports as empty.
 */
#include "picklist.h"

namespace tarvo::widgets {

PickList::PickList(QWidget* parent)
    : QComboBox(parent) {
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    setCurrentIndex(-1);
}

QString PickList::text() const {
    return currentIndex() < 0 ? QString() : currentText();
}

bool PickList::selectText(const QString& text) {
    // The match is exact and case-sensitive; a miss sets index -1 and drops any earlier choice.
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(index);
    return index >= 0;
}

void PickList::clearSelection() {
    setCurrentIndex(-1);
}

} // namespace tarvo::widgets
