#pragma once
// The owner-unit picker: lists the counterparty units of type "01" (vehicle owner units),
// narrowed by a pinyin-initials filter and a name filter as the user types; "添加基础设置" opens
// the counterparty units screen so a missing unit can be added on the spot.
//
//   TFmdwname picker(this);
//   if (ModalRunner::exec(picker) == QDialog::Accepted && !picker.qryUnit->isEmpty())
//       edtdwname->setText(picker.qryUnit->fieldText("cname"));

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;
class Query;

namespace tarvo::widgets {
class DataGrid;
}

class TFmdwname : public QDialog {
    Q_OBJECT
public:
    explicit TFmdwname(QWidget* parent = nullptr);
    ~TFmdwname() override;

    QLineEdit* rzedtCode; // filter on the pinyin initials
    QLineEdit* rzedtName; // filter on the name
    QToolButton* RzToolbarButton1;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;
    tarvo::widgets::DataGrid* rzdbgrdData;
    // The listed units; its current row is the chosen unit.
    Query* qryUnit;

    // Runs the unit query with the two filters (either may be empty).
    void LoadUnits(const QString& code, const QString& name);
    void RzToolbarButton1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadWithFilters();
};
