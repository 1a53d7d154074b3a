#pragma once
// The generic picker: lists code and name of every row of one table, finds a row by parts of
// its code and name, and hands the chosen row back. The caller sets the table, the two columns,
// their captions and an optional extra condition before showing it:
//
//   TfrmGRefer picker(this);
//   picker.TableName = "tblCar";  picker.CodeField = "dano";  picker.NameField = "carno";
//   picker.CodeCaption = "编号";  picker.NameCaption = "车牌号";
//   if (ModalRunner::exec(picker) == QDialog::Accepted) {
//       if (picker.qryData->isEmpty()) ...nothing chosen...
//       else use picker.qryData->fieldText("名称") and fieldText("编码")
//   }

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class Query;

namespace tarvo::widgets {
class DataGrid;
}

class TfrmGRefer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGRefer(QWidget* parent = nullptr);
    ~TfrmGRefer() override;

    // Set by the caller before showing.
    QString TableName;
    QString CodeField;
    QString NameField;
    QString CodeCaption;
    QString NameCaption;
    QString ExtraCondition; // appended to the list statement; blank for none

    QLabel* lblCode;
    QLabel* lblName;
    QLineEdit* rzedtCode;
    QLineEdit* rzedtName;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    tarvo::widgets::DataGrid* rzdbgrdData;
    // The list; open with the columns "编码" and "名称" until the picker is destroyed. Its
    // current row is the result.
    Query* qryData;

    void FormShow();
    // Finds the first row holding both typed texts and moves the list to it.
    void Search();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <typename Fn> void action(Fn&& fn);
};
