/*
 * Builds the parts every screen shares: a banner label and a tool strip whose pictures
 * loadPictures fills in later, tool buttons named for screen readers through accessibleCaption, a
 * read-only look that keeps each field's own focus policy in a dynamic property so it can be given
 * back, and text cleaning hooked to edit signals. Two event filters turn Enter into a focus move
 * or into a callback. Each filter is parented to the form or widget it serves, so it lives exactly
 * as long as that object.
 */
#include "core/screen/parts.h"

#include "core/dm.h"
#include "core/picture.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QToolButton>
#include <QWidget>

namespace tarvo::screen {

namespace {

// The next widget after w in the focus chain that Tab would reach.
QWidget* nextField(QWidget* w) {
    // Skips disabled widgets, widgets Tab cannot reach, widgets hidden in the window and the
    // children of w, so the focus leaves w instead of landing inside it; if the chain wraps back
    // to w, w itself is returned.
    QWidget* next = w->nextInFocusChain();
    while (next && next != w &&
           (!next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(w->window()) ||
            w->isAncestorOf(next)))
        next = next->nextInFocusChain();
    return next;
}

// One instance is shared by all the fields of a form; it decides per event which field sent it.
class EnterToNext : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shift+Enter in a several-line field starts a new line.
            const bool newLine =
                (key->modifiers() & Qt::ShiftModifier) && qobject_cast<QPlainTextEdit*>(watched);
            // Shift+Enter still moves on in a line edit, because newLine is only true for a
            // several-line field; Ctrl or Alt with Enter always passes through to the field.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !newLine &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                if (auto* w = qobject_cast<QWidget*>(watched))
                    if (QWidget* next = nextField(w))
                        next->setFocus(Qt::TabFocusReason);
                // The Enter is consumed even when no other field qualifies, so the field itself
                // never receives it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Any Return or Enter, whatever modifiers are held, runs the callback and is consumed.
class EnterActivates : public QObject {
public:
    EnterActivates(QObject* parent, std::function<void()> activate)
        : QObject(parent)
        , m_activate(std::move(activate)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_activate();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_activate;
};

// Dynamic property name under which setReadOnlyLook stores the field's focus policy from before
// its first call.
const char kFocusPolicy[] = "tarvoFocusPolicy";

} // namespace

QLabel* makeBanner(QWidget* parent) {
    auto* banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setScaledContents(true);
    // The fixed 48-pixel height and the Ignored horizontal policy with a 1-pixel minimum let the
    // window shrink freely; scaled contents stretch the picture to whatever width results.
    banner->setFixedHeight(48);
    banner->setMinimumWidth(1);
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    banner->setAccessibleName(QStringLiteral("标题图片"));
    return banner;
}

void loadPictures(QLabel* banner, QWidget* strip) {
    const QImage top = LoadPictureFile(ProgramFile(QStringLiteral("image/top.jpg")));
    if (banner && !top.isNull())
        banner->setPixmap(QPixmap::fromImage(top));
    const QImage tool = LoadPictureFile(ProgramFile(QStringLiteral("image/tool.bmp")));
    if (strip && !tool.isNull()) {
        QPalette palette = strip->palette();
        palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(tool)));
        // Without auto-fill the Window brush is never painted behind the strip's buttons.
        strip->setAutoFillBackground(true);
        strip->setPalette(palette);
    }
}

QWidget* makeToolStrip(QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("ToolBar1"));
    strip->setAccessibleName(QStringLiteral("工具栏"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);
    return strip;
}

QToolButton* makeToolButton(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setMinimumWidth(56);
    button->setFocusPolicy(Qt::StrongFocus);
    nameForScreenReaders(button, caption);
    return button;
}

QToolButton* makeStandardToolButton(QWidget* parent, const QString& objectName) {
    static const QHash<QString, QString> captions = {
        {QStringLiteral("ToolButton1"), QStringLiteral(" 放弃 ")},
        {QStringLiteral("ToolButton2"), QStringLiteral(" 保存 ")},
        {QStringLiteral("ToolButton4"), QStringLiteral("  添加  ")},
        {QStringLiteral("ToolButton5"), QStringLiteral(" 编辑 ")},
        {QStringLiteral("ToolButton6"), QStringLiteral(" 删除 ")},
        {QStringLiteral("ToolButton8"), QStringLiteral("退出")},
        {QStringLiteral("ToolButton9"), QStringLiteral("查询")},
        {QStringLiteral("ToolButton10"), QStringLiteral("刷新")}};
    // The assert only works in debug builds; in a release build an unknown name gets an empty
    // caption, because value() returns a default QString.
    Q_ASSERT(captions.contains(objectName));
    return makeToolButton(parent, objectName, captions.value(objectName));
}

QString accessibleCaption(const QString& caption) {
    QString name = caption;
    // All whitespace goes first, inner blanks included, and only then are trailing colons chopped,
    // full-width or ASCII, repeatedly: " 姓 名:: " becomes "姓名".
    name.remove(QRegularExpression(QStringLiteral("\\s")));
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

void nameForScreenReaders(QWidget* widget, const QString& caption) {
    if (widget)
        widget->setAccessibleName(accessibleCaption(caption));
}

QLabel* makeCaptionLabel(const QString& caption, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setBuddy(field);
    nameForScreenReaders(field, caption);
    return label;
}

void setReadOnlyLook(QWidget* field, bool readOnly) {
    if (!field)
        return;
    // The policy is stored only on the first call, so a second read-only call cannot record
    // NoFocus as the policy to restore.
    if (!field->property(kFocusPolicy).isValid())
        field->setProperty(kFocusPolicy, int(field->focusPolicy()));
    // Line and several-line edits use their own read-only mode, so their text stays selectable;
    // any other widget can only be disabled.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setReadOnly(readOnly);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        memo->setReadOnly(readOnly);
    else
        field->setEnabled(!readOnly);
    field->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::FocusPolicy(field->property(kFocusPolicy).toInt()));
    QPalette palette = field->palette();
    // Read-only takes the parent's window colour, or the field's own window colour when it has no
    // parent; writable goes back to the application's base colour for that widget.
    palette.setBrush(QPalette::Base, readOnly ? field->parentWidget()
                                                    ? field->parentWidget()->palette().window()
                                                    : palette.window()
                                              : QApplication::palette(field).base());
    field->setPalette(palette);
}

QString withoutControlCharacters(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Tab, carriage return and DEL count as control characters too; only '\n' can survive, and
        // only with keepLineBreaks.
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F;
        if (!control || (keepLineBreaks && c == QLatin1Char('\n')))
            out.append(c);
    }
    return out;
}

void keepTypedTextClean(QLineEdit* edit) {
    // textEdited fires only on user edits and never for setText, so the lambda does not run again
    // on its own correction.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString clean = withoutControlCharacters(text);
        if (clean == text)
            return;
        // Treats every removed character as lying before the cursor: typing "ab" and pasting "\tc"
        // gives "ab\tc" with the cursor at 4; the clean "abc" puts it at 4 - 1 = 3.
        const int cursor = edit->cursorPosition() - int(text.size() - clean.size());
        edit->setText(clean);
        edit->setCursorPosition(qMax(0, cursor));
    });
}

// What goes beyond the width is taken back at once; the cursor stays where it was.
void keepTypedTextClean(QPlainTextEdit* edit, int maxLength) {
    // setPlainText emits textChanged again, so the lambda runs a second time, finds the text
    // already clean and returns.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
        const QString text = edit->toPlainText();
        QString clean = withoutControlCharacters(text, true);
        // With maxLength 5, a paste that brings the text to 7 characters keeps the first 5, and
        // the cursor is clamped to the new end.
        if (maxLength > 0 && clean.size() > maxLength)
            clean.truncate(maxLength);
        if (clean == text)
            return;
        const int position = qMin(edit->textCursor().position(), int(clean.size()));
        edit->setPlainText(clean);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    });
}

void enterActivates(QWidget* widget, std::function<void()> action) {
    // The filter is parented to the widget, so it is deleted together with the widget.
    widget->installEventFilter(new EnterActivates(widget, std::move(action)));
}

void enterMovesToNextField(QWidget* form, const QList<QWidget*>& fields) {
    // The single filter belongs to form; widgets left out of fields keep their normal Enter
    // handling.
    auto* filter = new EnterToNext(form);
    for (QWidget* field : fields)
        field->installEventFilter(filter);
}

} // namespace tarvo::screen
