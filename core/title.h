#pragma once
// The program's title: the login window, the main window's caption and every plain box's caption.

#include <QString>

inline QString ApplicationTitle() {
    return QStringLiteral("Vardel车辆技术档案管理系统");
}
