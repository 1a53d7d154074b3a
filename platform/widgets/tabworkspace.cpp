/*
 * Keeps one close button on the active tab of a QTabWidget and turns each change of the active
 * page into an activeChanging/activeChanged pair. The tab bar's currentChanged drives
 * onTabBarChanged, which records the active page in m_current and then moves the button.
 * tabInserted and tabRemoved also move the button, and tabRemoved emits the pair itself when the
 * last tab goes. Clicking the button emits closeRequested with its tab's index at that moment and
 * changes nothing else.
 */
#include "tabworkspace.h"

#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace tarvo::widgets {

TabWorkspace::TabWorkspace(QWidget* parent)
    : QTabWidget(parent) {
    setTabsClosable(false); // the one close button is placed by hand on the active tab
    setMovable(false);
    // When the active tab is removed, its left neighbour is activated. If the first tab is
    // removed, the new first tab is activated.
    tabBar()->setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);
    connect(this, &QTabWidget::currentChanged, this, &TabWorkspace::onTabBarChanged);
}

int TabWorkspace::addPage(QWidget* page, const QString& caption, const QIcon& icon) {
    const int index = addTab(page, icon, caption);
    // addTab selects a tab only when none is current, so later pages need this call to become
    // active.
    setCurrentIndex(index);
    return index;
}

int TabWorkspace::findCaption(const QString& caption) const {
    const QString wanted = caption.trimmed();
    for (int i = 0; i < count(); ++i) {
        if (tabText(i).trimmed() == wanted) {
            return i;
        }
    }
    return -1;
}

QWidget* TabWorkspace::closeButton(int index) const {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return tabBar()->tabButton(index, QTabBar::RightSide);
}

void TabWorkspace::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    tabBar()->setAccessibleTabName(index, tabText(index).trimmed()); // the blanks only make room
    placeCloseButton();
}

void TabWorkspace::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    if (count() == 0 && m_current) {
        // The last tab is gone: no currentChanged comes from the tab bar for that.
        m_current = nullptr;
        emit activeChanging(-1);
        emit activeChanged(-1);
    }
    placeCloseButton();
}

void TabWorkspace::onTabBarChanged(int index) {
    // m_current is a QPointer, so a deleted page yields -1 here. That is why removing the active
    // tab reports changing -1.
    const int left = m_current ? indexOf(m_current) : -1;
    // When the index names the page that is already active, nothing is emitted. This also covers a
    // repeated signal for the first page added.
    if (widget(index) == m_current && index >= 0) {
        return;
    }
    emit activeChanging(left);
    m_current = widget(index);
    placeCloseButton();
    emit activeChanged(index);
}

void TabWorkspace::placeCloseButton() {
    const int active = currentIndex();
    for (int i = 0; i < count(); ++i) {
        QWidget* existing = tabBar()->tabButton(i, QTabBar::RightSide);
        if (i != active && existing) {
            tabBar()->setTabButton(i, QTabBar::RightSide, nullptr);
            // Deletion is deferred so the button outlives any click handler that is still running
            // when tabs change.
            existing->deleteLater();
        }
    }
    if (active < 0 || tabBar()->tabButton(active, QTabBar::RightSide)) {
        return;
    }
    auto* button = new QToolButton(tabBar());
    button->setObjectName(QStringLiteral("tabCloseButton"));
    button->setAutoRaise(true);
    button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(QStringLiteral("关闭"));
    button->setAccessibleName(QStringLiteral("关闭"));
    // The index is looked up at click time because inserts and removals shift tab indexes after
    // the button is placed.
    connect(button, &QToolButton::clicked, this, [this, button] {
        for (int i = 0; i < count(); ++i) {
            if (tabBar()->tabButton(i, QTabBar::RightSide) == button) {
                emit closeRequested(i);
                return;
            }
        }
    });
    tabBar()->setTabButton(active, QTabBar::RightSide, button);
}

} // namespace tarvo::widgets
