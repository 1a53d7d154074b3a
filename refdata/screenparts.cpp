/*
 * Builds the widgets that the reference-data screens share: the banner label, the pictures loaded
 * into it and into a tool strip, captioned tool buttons, and a key filter that makes Enter act
 * like Tab. The screens create these parts when they are built and call loadPictures when they are
 * shown.
 */
#include "refdata/screenparts.h"

#include "core/dm.h"
#include "core/picture.h"
#include "platform/ui/messagebox.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

namespace refdata {

namespace {

// An event filter that turns Enter or Return in a watched widget into a forward focus move.
class EnterToNext : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto* w = qobject_cast<QWidget*>(watched)) {
                    // The walk follows the focus chain and stops when it comes back round to w. In
                    // that case the focus is set on w itself and nothing moves.
                    QWidget* next = w->nextInFocusChain();
                    // Skips the inner parts of a composite field (the line edit of a date field),
                    // hidden and disabled widgets, and widgets that take no focus by Tab.
                    while (next && next != w &&
                           (w->isAncestorOf(next) || !next->isEnabled() || !next->isVisible() ||
                            !(next->focusPolicy() & Qt::TabFocus)))
                        next = next->nextInFocusChain();
                    if (next)
                        next->setFocus(Qt::TabFocusReason);
                }
                // The key is consumed even when no next field is found, so the watched widget
                // never sees Enter and a line edit emits no returnPressed.
                return true;
            }
        }
        // All other events, including other keys, reach the widget as usual.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QLabel* makeBanner(QWidget* parent) {
    auto* banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("Image1"));
    // The pixmap is stretched to the label's size. The Ignored horizontal policy and the minimum
    // width of 1 keep a wide picture from widening the window.
    banner->setScaledContents(true);
    banner->setFixedHeight(48);
    banner->setMinimumWidth(1);
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return banner;
}

// Either argument may be null, and each picture is checked on its own, so a missing tool.bmp still
// lets the banner show.
void loadPictures(QLabel* banner, QWidget* strip) {
    const QImage top = LoadPictureFile(ProgramFile(QStringLiteral("image/top.jpg")));
    if (banner && !top.isNull())
        banner->setPixmap(QPixmap::fromImage(top));
    const QImage tool = LoadPictureFile(ProgramFile(QStringLiteral("image/tool.bmp")));
    if (strip && !tool.isNull()) {
        QPalette palette = strip->palette();
        palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(tool)));
        // The strip fills its background only with auto-fill on; otherwise the Window brush set
        // below would not be painted.
        strip->setAutoFillBackground(true);
        strip->setPalette(palette);
    }
}

QToolButton* makeToolButton(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setMinimumWidth(56);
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
    // The assertion only fires in debug builds. Otherwise an unknown name gets an empty caption
    // from QHash::value.
    Q_ASSERT(captions.contains(objectName));
    return makeToolButton(parent, objectName, captions.value(objectName));
}

void enterMovesToNextField(QWidget* form, const QList<QWidget*>& fields) {
    // One filter serves all the fields. It is parented to form, so it is deleted with the form.
    auto* filter = new EnterToNext(form);
    for (QWidget* field : fields)
        field->installEventFilter(filter);
}

void showOtherError(QWidget* parent) {
    tarvo::ui::MessageBox::information(parent, QStringLiteral("其它错误!"));
}

} // namespace refdata
