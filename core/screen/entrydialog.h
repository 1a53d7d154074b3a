#pragma once
// The base of every entry dialog: a banner, the fields of a field table (FieldPanel), and a save
// and an exit button. Enter moves from field to field and, on a button, clicks it; Esc clicks the
// exit button (Form). "保存" runs check() and, when it passes, save(); whatever either throws is
// shown by the dialog's error policy and the dialog stays open. A subclass supplies its table,
// its extra checks and its save, which ends the dialog as the screen's flow says:
//
//   class TFmcar_ns_add : public tarvo::screen::EntryDialog {
//   public:
//       explicit TFmcar_ns_add(QWidget* parent = nullptr) : EntryDialog(spec(), parent) {}
//   protected:
//       bool check() override {
//           if (!EntryDialog::check()) return false;                  // required fields, in order
//           if (date("dtdq") <= date("dtns")) return refuse("dtdq", "下次年审日期不能小于年审日期");
//           return true;
//       }
//       void save() override { ...DM->CallProcedure(...); accept(); }
//   };
//
// Layouts are built in code from the table: no .ui files for entry dialogs.

#include "core/screen/fieldpanel.h"
#include "core/screen/form.h"
#include "platform/ui/errorreport.h"

#include <QSize>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace tarvo::screen {

struct EntrySpec {
    QString objectName;
    QString caption;
    QList<Field> fields;
    int columns = 1;    // fields per grid row
    bool banner = true; // image/top.jpg above the fields
    QString saveName = QStringLiteral("SbSave");
    QString saveCaption = QStringLiteral("保存");
    QString closeName = QStringLiteral("SbClose");
    QString closeCaption = QStringLiteral("退出");
    bool pushButtons = false; // push buttons under the fields instead of a tool strip
    QStringList checkOrder =
        {}; // names of the required fields in the order they are checked; {}: table order
    Refusal refusal = Refusal::Plain;
    tarvo::ui::OnError onError = tarvo::ui::OnError::OtherError; // what a failing save shows
    QSize minimumSize = {};
};

class EntryDialog : public Form {
    Q_OBJECT
public:
    explicit EntryDialog(const EntrySpec& spec, QWidget* parent = nullptr);
    ~EntryDialog() override;

    FieldPanel* fields() const { return m_fields; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* closeButton() const { return m_close; }
    template <typename W> W* field(const QString& name) const {
        return qobject_cast<W*>(m_fields->widget(name));
    }
    QString text(const QString& name) const { return m_fields->text(name); }
    bool isEmpty(const QString& name) const { return m_fields->isEmpty(name); }
    QDate date(const QString& name) const;

    // A further button in the button row, styled as the others, before `before` (the exit button
    // when null). The screen connects it.
    QAbstractButton* addButton(const QString& name, const QString& caption,
                               QAbstractButton* before = nullptr);

protected:
    // Runs before save(): the required fields in table order. Subclasses add their checks after
    // calling it, each ending with refuse().
    virtual bool check();
    // Saves; ends the dialog (accept, reject, done) as the screen's flow says.
    virtual void save() = 0;
    // Shows message in the dialog's refusal box, focuses the field and returns false.
    bool refuse(const QString& name, const QString& message) const;

    void showEvent(QShowEvent* event) override;

private:
    void saveClicked();
    QAbstractButton* makeButton(const QString& name, const QString& caption);

    EntrySpec m_spec;
    FieldPanel* m_fields;
    QLabel* m_banner = nullptr;
    QWidget* m_strip = nullptr;
    QAbstractButton* m_save;
    QAbstractButton* m_close;
    QHBoxLayout* m_buttons;
};

} // namespace tarvo::screen
