#pragma once
// TfrmMRTX, the reminder popup (caption " 到期提醒"): a read-only list of the table tx, which the
// stored procedure prTMRTX fills with what falls due within a horizon in days, filtered by item
// and category. Its context menu exports the list to an .xls file. A fixed-size modal dialog the
// main window shows on activation (remindcheck.h).

#include "core/screen/form.h"

#include <QString>

class QAction;
class QLabel;
class Query;

namespace tarvo::widgets {
class DataGrid;
class NumberEdit;
class PickList;
} // namespace tarvo::widgets

namespace reminders {

class TfrmMRTX : public tarvo::screen::Form {
    Q_OBJECT
public:
    explicit TfrmMRTX(QWidget* parent = nullptr);
    ~TfrmMRTX() override;

    tarvo::widgets::PickList* EEType;
    tarvo::widgets::PickList* RzComboBox1;
    QLabel* lblTXTS5; // "未来               天内到期提醒", the spin field stands in its blanks
    tarvo::widgets::NumberEdit* rzsedtTXTS5;
    tarvo::widgets::DataGrid* rzdbgrdNS;
    QAction* execl1;
    Query* qryNS;

    void FormShow();
    void RefreshReminders(int days);
    void EETypeChange();
    void execl1Click();
    // Writes the list to an .xls file chosen by the user: A1 the organisation name and the
    // caption, row 3 the list's column names, the rows from row 4, all in blue.
    void ExportListToExcel();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int days() const;
    bool m_filling = false; // the fields are being set: their changes do not refresh
};

// The organisation name of the local settings (Config_ini.ini), trimmed.
QString OrganisationNameSetting();

} // namespace reminders
