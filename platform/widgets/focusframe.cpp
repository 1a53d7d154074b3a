#include "focusframe.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace tarvo::widgets {

namespace {

constexpr int kFrameWidth = 2;

// The frame: a child of the button's parent, over the button, letting the mouse through.
class FocusFrame : public QWidget {
public:
    FocusFrame() {
        setObjectName(QStringLiteral("focusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // A ring in the highlight colour with a white line inside it: one of the two stands out on
    // any button, also on a picture button painted in the highlight's own blue.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF outer = QRectF(rect()).adjusted(kFrameWidth / 2.0, kFrameWidth / 2.0, -kFrameWidth / 2.0,
                                                     -kFrameWidth / 2.0);
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), kFrameWidth));
        painter.drawRect(outer);
        const qreal inner = kFrameWidth + 0.5;
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(QRectF(rect()).adjusted(inner, inner, -inner, -inner));
    }
};

// Follows the application's focus and keeps the frame on the focused tool button.
class FocusMarker : public QObject {
public:
    explicit FocusMarker(QObject* parent)
        : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        follow(QApplication::focusWidget());
    }

    QWidget* marked() const { return m_frame && m_frame->isVisible() ? m_target.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_target) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                place();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void follow(QWidget* now) {
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = qobject_cast<QToolButton*>(now);
        if (m_target)
            m_target->installEventFilter(this);
        place();
    }

    void place() {
        if (!m_target || !m_target->parentWidget() || !m_target->isVisible()) {
            if (m_frame)
                m_frame->hide();
            return;
        }
        if (!m_frame)
            m_frame = new FocusFrame;
        if (m_frame->parentWidget() != m_target->parentWidget())
            m_frame->setParent(m_target->parentWidget());
        m_frame->setGeometry(m_target->geometry());
        m_frame->raise();
        m_frame->show();
    }

    QPointer<QToolButton> m_target;
    QPointer<FocusFrame> m_frame; // deleted with the parent it was last shown in
};

QPointer<FocusMarker>& marker() {
    static QPointer<FocusMarker> instance;
    return instance;
}

} // namespace

void markKeyboardFocus() {
    if (!marker() && qApp)
        marker() = new FocusMarker(qApp);
}

QWidget* focusMarkedWidget() {
    return marker() ? marker()->marked() : nullptr;
}

} // namespace tarvo::widgets
