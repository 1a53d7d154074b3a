/*
 * Registers the side-bar item that opens the archive list.
 */
#include "archive/archive.h"

#include "archive/carnew.h"
#include "core/screens.h"

void RegisterArchiveScreens() {
    RegisterSideBarTab(QStringLiteral("档案管理"), [] { return new TFmCarnew; });
}
