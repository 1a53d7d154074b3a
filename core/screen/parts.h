#pragma once
// Building blocks every screen shares: the banner and tool-strip pictures of the program folder,
// tool buttons with their system names, caption labels that name their field for screen
// readers, the read-only look, and Enter moving to the next entry field.

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace tarvo::screen {

// A label showing image/top.jpg of the program folder, stretched over its width.
QLabel* makeBanner(QWidget* parent);
// Loads image/top.jpg into the banner and image/tool.bmp as the strip's background (both read
// at show time, so a picture replaced on disk shows at the next opening). Missing files leave
// the widgets plain. Either may be null.
void loadPictures(QLabel* banner, QWidget* strip);

// A tool strip (object name "ToolBar1") with a horizontal layout for its buttons.
QWidget* makeToolStrip(QWidget* parent);
// A tool-strip button: text only, given object name; the trimmed caption is its accessible name.
QToolButton* makeToolButton(QWidget* parent, const QString& objectName, const QString& caption);
// A standard tool button of a maintenance screen (ToolButton1, 2, 4, 5, 6, 8, 9 or 10, switched
// by SetToolButtons) with the caption the maintenance screens share, padding included: " 放弃 ",
// " 保存 ", "  添加  ", " 编辑 ", " 删除 ", "退出", "查询", "刷新".
QToolButton* makeStandardToolButton(QWidget* parent, const QString& objectName);

// A caption as a screen reader says it: blanks and the closing colon dropped ("联 系 人：" ->
// "联系人").
QString accessibleCaption(const QString& caption);
// The label of a field: shows caption, is the field's buddy, and gives the field its accessible
// name.
QLabel* makeCaptionLabel(const QString& caption, QWidget* field, QWidget* parent);
// Gives a widget its accessible name from a caption (accessibleCaption).
void nameForScreenReaders(QWidget* widget, const QString& caption);

// Read-only look of an entry field: no typing, the window's background instead of white, and no
// keyboard focus (Tab and Enter pass it by). Writable again with readOnly false. Line edits and
// multi-line edits stay readable; other fields are disabled.
void setReadOnlyLook(QWidget* field, bool readOnly);

// Typed and pasted text: control characters (pasted tabs, line breaks, terminal codes) are
// removed as they arrive. withoutControlCharacters drops every character below U+0020 and U+007F;
// keepLineBreaks keeps '\n'.
QString withoutControlCharacters(const QString& text, bool keepLineBreaks = false);
void keepTypedTextClean(QLineEdit* edit);
// A several-line field keeps its line breaks and is held to maxLength characters (0: no limit).
void keepTypedTextClean(QPlainTextEdit* edit, int maxLength);

// Enter or Return in any of the given widgets moves the focus to the next field that takes it
// (Shift+Enter in a several-line field starts a new line).
void enterMovesToNextField(QWidget* form, const QList<QWidget*>& fields);
// Enter or Return in the widget runs action instead (a grid's row: as a double click does).
void enterActivates(QWidget* widget, std::function<void()> action);

} // namespace tarvo::screen
