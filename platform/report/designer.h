#pragma once
// The report designer: edits a template and saves it over its file (atomically), so every later
// print uses it. Tool bar: save, preview, undo, redo, add text/field/sum/picture/line/rectangle,
// add a band, delete, close. The property panel edits the selected item, band or (with nothing
// selected) the page. The field list offers the data sources' fields, the variables the screen
// answers and the built-ins; double-click or Enter inserts one, or drag it onto a band.
// Closing with unsaved changes asks whether to save.

#include "platform/report/report.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QUndoStack;

namespace tarvo::report {

class DesignerCanvas;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    // The report gives the template, its file and the data the field list and preview use.
    explicit DesignerWindow(const Report& report, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    const Template& currentTemplate() const { return m_t; }
    bool isModified() const;
    DesignerCanvas* canvas() const { return m_canvas; }
    // Saves over the report's file; false (after a message) when it cannot be written.
    bool save();

    // Tool bar.
    QToolButton *btnSave, *btnPreview, *btnUndo, *btnRedo, *btnAddText, *btnAddField, *btnAddSum,
        *btnAddPicture, *btnAddLine, *btnAddRect, *btnAddBand, *btnDelete, *btnClose;
    QComboBox* cbBand; // band type for btnAddBand
    QListWidget* lstFields;
    // Properties of the selected item.
    QGroupBox* grpItem;
    QLineEdit *edtText, *edtFormat;
    QComboBox *cbSource, *cbField, *cbSumKind, *cbFont, *cbAlign, *cbVAlign;
    QDoubleSpinBox *spnX, *spnY, *spnW, *spnH, *spnSize, *spnPen;
    QCheckBox *chkBold, *chkItalic, *chkWrap, *chkFrameLeft, *chkFrameTop, *chkFrameRight, *chkFrameBottom;
    // Properties of the selected band.
    QGroupBox* grpBand;
    QDoubleSpinBox* spnBandHeight;
    QCheckBox* chkStretch;
    QComboBox* cbBandSource;
    // Page (nothing selected).
    QGroupBox* grpPage;
    QLineEdit* edtTitle;
    QComboBox *cbPaper, *cbOrientation;
    QDoubleSpinBox *spnLeft, *spnTop, *spnRight, *spnBottom;
    QLabel* lblStatus;

    // Replaces the edited template (undo and redo use it).
    void setTemplateState(const Template& t);

public slots:
    // Esc, the close box and 关闭: asks first when there are unsaved changes.
    void reject() override;

protected:
    // Ctrl+S save, Ctrl+E preview, Ctrl+Z undo, Ctrl+Y redo.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildToolBar(QHBoxLayout* bar);
    QWidget* buildProperties();
    void fillFieldList();
    void loadProperties();
    // Runs an edit on the template and records it for undo when it changed something.
    void edit(const QString& what, const std::function<void(Template&)>& change);
    void record(const Template& before, const QString& what);
    void editItem(const std::function<void(Item&)>& change);
    void addItem(ItemKind kind);
    void insertName(const QString& code, int band, QPointF at, bool intoText);
    void deleteSelection();
    void PreviewClick();
    bool canClose();

    const Report& m_report;
    Template m_t;
    DesignerCanvas* m_canvas;
    QUndoStack* m_undo;
    bool m_loading = false;
};

// Opens the designer on the report's template modally (through the modal runner).
void showDesigner(QWidget* parent, const Report& report);

} // namespace tarvo::report
