#pragma once
// Counterparty units (tUnit): owner units, maintenance workshops, rating stations, inspection
// stations and insurers, told apart by a two-digit type code. TfrmUnit lists, adds, changes and
// deletes them; its "查询" opens TfrmBaseFilter, whose condition stays in force for the rest of the
// run (also when the screen is opened again) until "刷新" or the next "查询".

#include "core/screen/form.h"

class QLabel;
class QLineEdit;
class QToolButton;
class Query;

namespace tarvo::widgets {
class DataGrid;
class PickList;
} // namespace tarvo::widgets

// The entry panel follows the list's highlighted row in browse mode, by mouse or keyboard, so
// 编辑 and 删除 act on the unit the user sees highlighted. Esc acts as 放弃 while editing and as 退出
// while browsing.
class TfrmUnit : public tarvo::screen::Form {
    Q_OBJECT
public:
    enum Mode { Browse, Adding, Changing };

    explicit TfrmUnit(QWidget* parent = nullptr);
    ~TfrmUnit() override;

    // Type codes "01".."05" with their entry captions, in the order the type list offers them.
    static const QList<QPair<QString, QString>>& UnitTypes();
    // The unit filter of the run: a condition text such as " AND cName like '%站%'"; empty for none.
    static QString UnitFilter;

    QLineEdit* rzedtUCode;
    QLineEdit* rzedtUName;
    QLineEdit* rzedtUPYCode;
    tarvo::widgets::PickList* rzcmbUType;
    QLineEdit* rzedtUContact;
    QLineEdit* rzedtUPhone;
    QLineEdit* rzedtUMobile;
    QLineEdit* rzedtBank;
    QLineEdit* rzedtAcc;
    QLineEdit* rzedtAddress;
    QLineEdit* rzedtMemo;
    tarvo::widgets::DataGrid* rzdbgrdUnit;
    Query* qryUnit;

    QToolButton* ToolButton4;  // 添加
    QToolButton* ToolButton5;  // 编辑
    QToolButton* ToolButton6;  // 删除
    QToolButton* ToolButton2;  // 保存
    QToolButton* ToolButton1;  // 放弃
    QToolButton* ToolButton9;  // 查询
    QToolButton* ToolButton10; // 刷新
    QToolButton* ToolButton8;  // 退出

    Mode mode() const { return m_mode; }
    QString RememberedCode() const { return m_rememberedCode; }

    void FormShow();
    void ToolButton4Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton2Click();
    void ToolButton1Click();
    void ToolButton9Click();
    void ToolButton10Click();
    // Shows the list's current row in the entry panel (browse mode, list not empty).
    void rzdbgrdUnitCellClick();

    // Characters each entry field takes (the width of its column).
    static int FieldWidth(const QString& objectName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QLineEdit*> textFields() const;
    void setEditing(bool editing);
    void setWritable(bool writable);
    void clearEntry(bool writable);
    void reload();
    void showRow();
    void backToBrowse();
    bool nextCode(QString& code);
    bool save();
    void rzedtUNameChange();
    template <typename Fn> void action(Fn&& fn);

    Mode m_mode = Browse;
    QString m_rememberedCode;
    QLabel* Image1;
    QWidget* m_strip;
};
