#pragma once
// The side bar of the main window: collapsible groups of items with large icons, in the style of
// a vertical menu. Each item is a button whose objectName the caller chooses, so tests find it
// with findChild and click it.

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace tarvo::widgets {

class SideBar : public QWidget {
    Q_OBJECT
public:
    explicit SideBar(QWidget* parent = nullptr);

    // Adds a group (collapsed) and returns its index.
    int addGroup(const QString& caption, const QString& objectName = {});
    // Adds an item to a group and returns its index within the group.
    int addItem(int group, const QString& caption, const QIcon& icon = {}, const QString& objectName = {});

    int groupCount() const { return int(m_groups.size()); }
    int itemCount(int group) const;
    QString groupCaption(int group) const;
    QToolButton* groupButton(int group) const;
    QToolButton* item(int group, int item) const;
    // The first item with this caption, as (group, item); (-1, -1) when none.
    QPair<int, int> findItem(const QString& caption) const;

    void setGroupExpanded(int group, bool expanded);
    bool isGroupExpanded(int group) const;
    void setItemEnabled(int group, int item, bool enabled);
    bool isItemEnabled(int group, int item) const;

signals:
    void itemClicked(int group, int item, const QString& caption);
    void groupExpandedChanged(int group, bool expanded);

protected:
    // Enter on a focused header or item clicks it, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Group {
        QToolButton* header;
        QWidget* body;
        QVBoxLayout* layout;
        QList<QToolButton*> items;
    };
    QList<Group> m_groups;
    QVBoxLayout* m_layout;
};

} // namespace tarvo::widgets
