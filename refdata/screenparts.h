#pragma once
// Small building blocks shared by the reference-data screens: the banner and tool-strip
// pictures of the program folder, tool buttons with their system names, and Enter moving to the
// next entry field.

#include <QString>

class QLabel;
class QObject;
class QToolButton;
class QWidget;

namespace refdata {

// A label showing image/top.jpg of the program folder, stretched over its width.
QLabel* makeBanner(QWidget* parent);
// Loads image/top.jpg into the banner and image/tool.bmp as the strip's background (both read
// at show time, so a picture replaced on disk shows at the next opening). Missing files leave
// the widgets plain.
void loadPictures(QLabel* banner, QWidget* strip);

// A tool-strip button: caption under nothing, text only, given object name.
QToolButton* makeToolButton(QWidget* parent, const QString& objectName, const QString& caption);

// A standard tool button of a maintenance screen (ToolButton1, 2, 4, 5, 6, 8, 9 or 10, switched
// by SetToolButtons) with the caption the maintenance screens share, padding included: " 放弃 ",
// " 保存 ", "  添加  ", " 编辑 ", " 删除 ", "退出", "查询", "刷新".
QToolButton* makeStandardToolButton(QWidget* parent, const QString& objectName);

// Enter or Return in any of the given widgets moves the focus to the next field.
void enterMovesToNextField(QWidget* form, const QList<QWidget*>& fields);

// The message every action shows for an unexpected error.
void showOtherError(QWidget* parent);

} // namespace refdata
