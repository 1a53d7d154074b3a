/*
 * EntryDialog builds a data-entry dialog from an EntrySpec: optional banner, a field panel, then
 * save and close buttons, either as push buttons or on a tool strip. Save runs check() on the
 * required fields and calls save() only when it passes. Close and Escape reject the dialog.
 * Subclasses fill in the fields and may add buttons before the first show, which fixes the size
 * and loads the pictures.
 */
#include "core/screen/entrydialog.h"

#include "core/screen/parts.h"
#include "platform/widgets/dateedit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::screen {

EntryDialog::EntryDialog(const EntrySpec& spec, QWidget* parent)
    : Form(parent)
    , m_spec(spec) {
    setObjectName(spec.objectName);
    setWindowTitle(spec.caption);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (spec.banner) {
        m_banner = makeBanner(this);
        outer->addWidget(m_banner);
    }
    m_fields = new FieldPanel(spec.fields, spec.columns, this);
    m_fields->grid()->setContentsMargins(24, 16, 24, 16);
    outer->addWidget(m_fields);

    if (spec.pushButtons) {
        m_buttons = new QHBoxLayout;
        m_buttons->setContentsMargins(12, 4, 12, 12);
        outer->addLayout(m_buttons);
    } else {
        m_strip = makeToolStrip(this);
        m_buttons = static_cast<QHBoxLayout*>(m_strip->layout());
        m_buttons->setContentsMargins(8, 4, 8, 4);
        outer->addWidget(m_strip);
    }
    m_save = makeButton(spec.saveName, spec.saveCaption);
    m_close = makeButton(spec.closeName, spec.closeCaption);
    m_buttons->addStretch();
    m_buttons->addWidget(m_save);
    m_buttons->addWidget(m_close);
    // Escape acts on the close button, so it rejects the dialog like a click on close.
    setEscapeButtons({m_close});

    // Exceptions thrown while saving are passed to the spec's onError.
    tarvo::ui::connectAction(m_save, &QAbstractButton::clicked, this, &EntryDialog::saveClicked,
                             spec.onError);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
}

EntryDialog::~EntryDialog() = default;

void EntryDialog::saveClicked() {
    if (check())
        save();
}

bool EntryDialog::check() {
    return m_fields->checkRequired(m_spec.refusal, m_spec.checkOrder);
}

QAbstractButton* EntryDialog::makeButton(const QString& name, const QString& caption) {
    if (!m_spec.pushButtons)
        return makeToolButton(m_strip, name, caption);
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // The button never becomes the default button on focus.
    b->setAutoDefault(false);
    nameForScreenReaders(b, caption);
    return b;
}

QAbstractButton* EntryDialog::addButton(const QString& name, const QString& caption,
                                        QAbstractButton* before) {
    QAbstractButton* button = makeButton(name, caption);
    // New buttons go before the given button, or before close; with [stretch, save, close] and no
    // before, close is at index 2, giving [stretch, save, new, close].
    m_buttons->insertWidget(m_buttons->indexOf(before ? before : m_close), button);
    // Tab and Enter reach the buttons left to right after the fields.
    QWidget* previous = m_fields;
    // Layout items without a widget, such as the stretch, are skipped.
    for (int i = 0; i < m_buttons->count(); ++i)
        if (QWidget* w = m_buttons->itemAt(i)->widget()) {
            setTabOrder(previous, w);
            previous = w;
        }
    return button;
}

bool EntryDialog::refuse(const QString& name, const QString& message) const {
    return m_fields->refuse(name, message, m_spec.refusal);
}

QDate EntryDialog::date(const QString& name) const {
    auto* edit = field<tarvo::widgets::DateEdit>(name);
    return edit ? edit->value() : QDate();
}

void EntryDialog::showEvent(QShowEvent* event) {
    // Only a show triggered by the program runs this, not one the window system sends.
    if (!event->spontaneous()) {
        // Fixed size, taken once the subclass has filled its fields.
        if (minimumSize() != maximumSize() || !m_spec.minimumSize.isEmpty())
            setFixedSize(sizeHint().expandedTo(m_spec.minimumSize));
        loadPictures(m_banner, m_strip);
    }
    Form::showEvent(event);
    if (!event->spontaneous())
        m_fields->focusFirst();
}

} // namespace tarvo::screen
