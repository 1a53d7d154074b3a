#pragma once
// The data dictionary: the six fixed categories of drop-down values (drive type, fuel type,
// maintenance type, rating grade, accident nature, engine model) and their entries in tblbase.
// TFmdatabase lists the entries of the selected category; TFrBaseDataAdd edits one entry through
// prTdatabase_add. A category's code is the pinyin initials of its caption ("燃油类别" -> "RYLB").

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class Query;

namespace tarvo::widgets {
class DataGrid;
}

// Edits one dictionary entry. The caller sets the caption, Mode, EntryId and CategoryCode and
// fills EZDLB (category caption) and EZDName; the dialog ends Accepted only after a saved entry.
class TFrBaseDataAdd : public QDialog {
    Q_OBJECT
public:
    enum EditMode { Add, Change };

    explicit TFrBaseDataAdd(QWidget* parent = nullptr);

    EditMode Mode = Add;
    QString EntryId;      // autoid of the entry (change only)
    QString CategoryCode; // info of the entry

    QLineEdit* EZDLB;
    QLineEdit* EZDName;
    QToolButton* SbSave;
    QToolButton* SbClose;

    // The statement text "保存" sends for the current values (entry text trimmed).
    QString SaveStatement() const;
    void SbSaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Image1;
    QWidget* m_strip;
};

class TFmdatabase : public QDialog {
    Q_OBJECT
public:
    explicit TFmdatabase(QWidget* parent = nullptr);
    ~TFmdatabase() override;

    // The fixed category captions, in tree order.
    static const QStringList& Categories();

    QTreeWidget* LeftTree;
    tarvo::widgets::DataGrid* dbgData;
    Query* qryData;
    QToolButton* SbQuery;
    QToolButton* SbRefresh;
    QToolButton* SbAdd;
    QToolButton* SbEdit;
    QToolButton* SbDelete;
    QToolButton* SbExit;

    // Loads the entries of the selected category (nothing when none is selected).
    void LoadCategory();
    void SbAddClick();
    void SbEditClick();
    void SbDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString selectedCaption() const;
    void loadCode(const QString& code);

    QLabel* Image1;
    QWidget* m_strip;
};
