#pragma once
// TFrm_tx, the expiry reminder screen (caption "到期提醒"): what falls due within a horizon or is
// overdue, one row per vehicle and category from the view v_carinfo. The user narrows the list
// (plate, category, horizon, overdue state), ticks rows and sends their owners an SMS (发短信),
// exports the list, and double-clicks a row to record the renewal in the register's entry form.
// A fixed-size modal dialog; the main window's due check creates it, asks CheckDue and shows it
// only when something is due.
//
//   TFrm_tx screen(parent);
//   if (screen.CheckDue(days) == 1) ModalRunner::exec(screen);

#include "core/screen/form.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QWidget;

namespace tarvo::widgets {
class DataGrid;
class NumberEdit;
class PickList;
} // namespace tarvo::widgets

namespace reminders {

class ReminderList;

class TFrm_tx : public tarvo::screen::Form {
    Q_OBJECT
public:
    explicit TFrm_tx(QWidget* parent = nullptr);
    ~TFrm_tx() override;

    QLabel* Image1;
    QWidget* pnlQuery; // the query strip; grows while the progress bar shows
    QToolButton* SbQuery;
    QToolButton* sbExcel;
    QToolButton* SpeedButton1;
    QLineEdit* edtcar;
    tarvo::widgets::PickList* cbb1;
    tarvo::widgets::NumberEdit* numday;
    tarvo::widgets::PickList* cbb2;
    tarvo::widgets::PickList* cbb3;
    QProgressBar* ProgressBar1;
    tarvo::widgets::DataGrid* cxGrid1;
    ReminderList* qry1;

    // Runs provcheck_cardq for the horizon in days and returns its return value; remembers the
    // horizon for FormShow. An error is shown (caption "提示") and counts as 0.
    int CheckDue(int days);
    int horizonDefault() const { return m_horizon; }

    // The statement of the query strip as it stands.
    QString QueryStatement() const;

    void FormShow();
    void SbQueryClick();
    void sbExcelClick();
    void SpeedButton1Click(); // smsnotify.cpp
    void cxGrid1DBTableView1CellDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildStrip();
    // While messages go out the progress bar shows under the strip and the strip and the list
    // take no input.
    void showProgress(int maximum);
    void hideProgress();
    bool m_showing = false; // FormShow is filling the strip: its changes do not query yet
    int m_horizon = 0;
};

// The message text of one reminder row (fields trimmed, joined without blanks).
QString SmsText(const QString& cz, const QString& carno, const QString& lb, const QString& dt);

} // namespace reminders
