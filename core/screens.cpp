/*
 * Keeps the side bar's dialog handlers, tab factories and main-window hooks in function-local
 * statics, which are created on first use. Registering an item again replaces its earlier entry,
 * because QHash::insert overwrites. Hooks are appended in registration order. A lookup of an
 * unregistered item returns an empty std::function.
 */
#include "screens.h"

#include <QHash>

namespace {
QHash<QString, SideBarHandler>& dialogs() {
    static QHash<QString, SideBarHandler> table;
    return table;
}
QHash<QString, SideBarScreenFactory>& tabs() {
    static QHash<QString, SideBarScreenFactory> table;
    return table;
}
QList<MainWindowHook>& hooks() {
    static QList<MainWindowHook> list;
    return list;
}
} // namespace

void RegisterMainWindowHook(MainWindowHook hook) {
    hooks().append(std::move(hook));
}
QList<MainWindowHook> MainWindowHooks() {
    // Returns a copy of the list, so registrations made while the copy is iterated do not change
    // it.
    return hooks();
}

void RegisterSideBarDialog(const QString& item, SideBarHandler handler) {
    dialogs().insert(item, std::move(handler));
}
void RegisterSideBarTab(const QString& item, SideBarScreenFactory factory) {
    tabs().insert(item, std::move(factory));
}
SideBarHandler SideBarDialogFor(const QString& item) {
    return dialogs().value(item);
}
SideBarScreenFactory SideBarTabFor(const QString& item) {
    return tabs().value(item);
}
void ClearSideBarRegistrations() {
    dialogs().clear();
    tabs().clear();
    hooks().clear();
}
