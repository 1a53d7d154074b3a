#pragma once
// The tabbed workspace of the main window. Each tab carries an icon; only the active tab shows a
// close button. Pressing it emits closeRequested and nothing else: the owner decides what a close
// does (remove the page, delete the screen, activate another tab).
//
// A change of the active tab emits activeChanging(left) and then activeChanged(now), in this
// order, for clicks, keys, calls and removals alike. `left` is the index of the tab being left, or -1 when
// that tab no longer exists (it was removed).

#include <QIcon>
#include <QPointer>
#include <QTabWidget>

namespace tarvo::widgets {

class TabWorkspace : public QTabWidget {
    Q_OBJECT
public:
    explicit TabWorkspace(QWidget* parent = nullptr);

    // Adds a page and makes it the active tab; returns its index.
    int addPage(QWidget* page, const QString& caption, const QIcon& icon = {});
    // Index of the first tab whose caption, trimmed, equals the trimmed caption; -1 when none.
    int findCaption(const QString& caption) const;
    // The close button of a tab (only the active tab has one); null otherwise.
    QWidget* closeButton(int index) const;

signals:
    void closeRequested(int index);
    void activeChanging(int left);
    void activeChanged(int index); // -1 when the last tab was removed

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void onTabBarChanged(int index);
    void placeCloseButton();

    QPointer<QWidget> m_current; // page of the active tab
    QPointer<QWidget> m_closeButton;
};

} // namespace tarvo::widgets
