/*
 * Builds a column of group headers, each followed by a body widget of item tool buttons, above a
 * trailing stretch that keeps them at the top. A header is a checkable tool button whose toggled
 * signal drives setGroupExpanded, which keeps the header's check state and the body's visibility
 * in step; isGroupExpanded reads the check state. Items are addressed by (group, index) pairs
 * handed out in insertion order. An accessibility factory, installed once, describes marked
 * headers to screen readers as expandable buttons.
 */
#include "sidebar.h"

#include "enterkey.h"

#include <QAccessibleWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::widgets {

namespace {
// Dynamic property that marks a tool button as a group header for the accessibility factory.
const char kHeader[] = "tarvoSideBarHeader";

// "◆ 车辆管理" -> "车辆管理": a screen reader names a group by its words.
QString withoutDecoration(const QString& caption) {
    // Leading symbol and space characters are skipped, so a caption made only of them gives an
    // empty name.
    qsizetype start = 0;
    while (start < caption.size() && (caption[start].isSymbol() || caption[start].isSpace()))
        ++start;
    return caption.mid(start);
}

// A group header is a button that opens and closes its group (not a check box, as a checkable
// tool button would say).
class GroupHeaderAccessible : public QAccessibleWidget {
public:
    explicit GroupHeaderAccessible(QToolButton* header)
        : QAccessibleWidget(header, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded follows the header's check state, which setGroupExpanded keeps equal to the
        // body's visibility.
        s.expanded = header()->isChecked();
        s.collapsed = !header()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction())
            header()->click();
    }

private:
    QToolButton* header() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* groupHeaderAccessible(const QString& key, QObject* object) {
    // Returning null leaves item buttons and every other widget to Qt's other accessibility
    // factories.
    if (key == QLatin1String("QToolButton") && object && object->property(kHeader).toBool())
        return new GroupHeaderAccessible(static_cast<QToolButton*>(object));
    return nullptr;
}
} // namespace

SideBar::SideBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_layout->addStretch();
    // The function-local static runs installFactory once per process, however many side bars are
    // built.
    static const bool installed = (QAccessible::installFactory(groupHeaderAccessible), true);
    Q_UNUSED(installed);
}

int SideBar::addGroup(const QString& caption, const QString& objectName) {
    // The index is captured by the toggled lambda below; groups are never removed, so it stays
    // valid.
    const int index = int(m_groups.size());
    Group group;
    group.header = new QToolButton(this);
    group.header->setProperty(kHeader, true); // before anything makes its accessible interface
    group.header->setObjectName(objectName);
    group.header->setText(caption);
    group.header->setAccessibleName(withoutDecoration(caption));
    group.header->setCheckable(true);
    group.header->setChecked(false);
    group.header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    group.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group.header->setStyleSheet(
        QStringLiteral("QToolButton { text-align: left; font-weight: bold; padding: 4px; }"));
    group.body = new QWidget(this);
    group.layout = new QVBoxLayout(group.body);
    group.layout->setContentsMargins(4, 4, 4, 4);
    group.layout->setSpacing(2);
    group.body->setVisible(false);
    // A click flips the check state first, and setGroupExpanded then shows or hides the body.
    connect(group.header, &QToolButton::toggled, this,
            [this, index](bool on) { setGroupExpanded(index, on); });
    // Before the trailing stretch.
    m_layout->insertWidget(m_layout->count() - 1, group.header);
    // Each insert goes just before the stretch, so the body lands right after its header.
    m_layout->insertWidget(m_layout->count() - 1, group.body);
    m_groups.append(group);
    return index;
}

int SideBar::addItem(int group, const QString& caption, const QIcon& icon, const QString& objectName) {
    // There is no bounds check here, so group must be an index returned by addGroup.
    Group& g = m_groups[group];
    const int index = int(g.items.size());
    auto* button = new QToolButton(g.body);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // caption is captured by value, so itemClicked reports the text given here even if the
    // button's text changes later.
    connect(button, &QToolButton::clicked, this,
            [this, group, index, caption] { emit itemClicked(group, index, caption); });
    g.layout->addWidget(button);
    g.items.append(button);
    return index;
}

void SideBar::keyPressEvent(QKeyEvent* event) {
    // A header that receives Enter is clicked, so it toggles its group just as a mouse click does.
    if (!clickFocusedButton(this, event))
        QWidget::keyPressEvent(event);
}

int SideBar::itemCount(int group) const {
    return group >= 0 && group < m_groups.size() ? int(m_groups[group].items.size()) : 0;
}

QString SideBar::groupCaption(int group) const {
    return group >= 0 && group < m_groups.size() ? m_groups[group].header->text() : QString();
}

QToolButton* SideBar::groupButton(int group) const {
    return group >= 0 && group < m_groups.size() ? m_groups[group].header : nullptr;
}

QToolButton* SideBar::item(int group, int item) const {
    if (group < 0 || group >= m_groups.size() || item < 0 || item >= m_groups[group].items.size()) {
        return nullptr;
    }
    return m_groups[group].items[item];
}

QPair<int, int> SideBar::findItem(const QString& caption) const {
    // Groups are searched in order and then the items within each, comparing captions exactly;
    // collapsed groups are searched too.
    for (int g = 0; g < m_groups.size(); ++g) {
        for (int i = 0; i < m_groups[g].items.size(); ++i) {
            if (m_groups[g].items[i]->text() == caption) {
                return {g, i};
            }
        }
    }
    return {-1, -1};
}

void SideBar::setGroupExpanded(int group, bool expanded) {
    if (group < 0 || group >= m_groups.size()) {
        return;
    }
    Group& g = m_groups[group];
    // isVisibleTo(this) measures the body's own state, so a change is seen even while the side bar
    // itself is hidden.
    const bool changed = g.body->isVisibleTo(this) != expanded;
    g.body->setVisible(expanded);
    // Blocking signals stops setChecked from firing toggled and calling back into this function;
    // the earlier blocking state is restored afterwards.
    const bool blocked = g.header->blockSignals(true);
    g.header->setChecked(expanded);
    g.header->blockSignals(blocked);
    // The signal is emitted only on a real change. A header click arrives here with the header
    // already checked, but the body's visibility still differs.
    if (changed) {
        emit groupExpandedChanged(group, expanded);
    }
}

bool SideBar::isGroupExpanded(int group) const {
    return group >= 0 && group < m_groups.size() && m_groups[group].header->isChecked();
}

void SideBar::setItemEnabled(int group, int item, bool enabled) {
    if (QToolButton* button = this->item(group, item)) {
        button->setEnabled(enabled);
    }
}

bool SideBar::isItemEnabled(int group, int item) const {
    const QToolButton* button = this->item(group, item);
    return button && button->isEnabled();
}

} // namespace tarvo::widgets
