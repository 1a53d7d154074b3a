// The designer driven by mouse and keys: each edit changes the saved file as intended, undo and
// redo, closing with unsaved changes, preview from the designer.

#include "platform/report/designer.h"
#include "platform/report/designercanvas.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "reporttest.h"
#include "testsupport/files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace tarvo::report;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// Band indexes of listTemplate(): title, column header, detail, summary, page footer.
constexpr int TitleBand = 0, DetailBand = 2;

// One scripted edit: act drives the designer window as a user would, and expect applies the same
// change to a fresh listTemplate(), so the result can be compared with what the designer saved to
// disk.
struct EditCase {
    const char* name;
    std::function<void(DesignerWindow&)> act;
    std::function<void(Template&)> expect;
};

// Clicks the centre of an item's on-screen rectangle, which selects that item. Band and item are
// indexes into Template::bands and Band::items.
void clickItem(DesignerWindow& w, int band, int item) {
    QTest::mouseClick(w.canvas(), Qt::LeftButton, {}, w.canvas()->itemRect(band, item).center());
}

// Clicks 2 px in from the left and 6 px above the band's top edge. That point is in the caption
// strip over the band rather than on any of its items, so the band itself becomes the selection.
void clickBand(DesignerWindow& w, int band) {
    const QRect r = w.canvas()->bandRect(band);
    QTest::mouseClick(w.canvas(), Qt::LeftButton, {}, QPoint(r.left() + 2, r.top() - 6)); // its caption strip
}

// Finds a designer widget by object name. A wrong name stops the whole test run with qFatal rather
// than failing later on a null pointer.
template <typename T> T* child(DesignerWindow& w, const char* name) {
    T* c = w.findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

// Chinese text arrives through an input method: set it, then Enter as the user confirms.
void typeInto(QLineEdit* edit, const QString& text) {
    // The text is set directly rather than typed key by key. The Return that follows is what the
    // cases rely on to apply it to the selected item.
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void toggle(QCheckBox* box) {
    // Space on the focused box toggles it the way a user's keyboard does.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

void setSpin(QDoubleSpinBox* spin, double value) {
    spin->setFocus();
    // Selecting all first makes the typed digits replace the old value instead of joining it, e.g.
    // 16 typed over 10 gives 16. Return then commits the value.
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Return);
}

// Builds an expected item. Every field not set here keeps its Item default (size 10, left and
// vertically centred, no frame, pen 0.2), so the designer must give new items those same values.
Item newItem(ItemKind kind, QRectF rect, const QString& text = {}) {
    Item i;
    i.kind = kind;
    i.rect = rect;
    i.text = text;
    return i;
}

const QList<EditCase>& editCases() {
    // Built once and kept. The data function stores only an index, and each case's lambdas are
    // looked up here by that index.
    static const QList<EditCase> cases = {
        {"add text to the detail band",
         [](DesignerWindow& w) { QTest::mouseClick(child<QToolButton>(w, "btnAddText"), Qt::LeftButton); },
         [](Template& t) {
             // With nothing clicked first, the new text item goes to the detail band at 2 mm, 1
             // mm, 40 by 6 mm in size, with the caption "文本".
             t.bands[DetailBand].items << newItem(ItemKind::Text, {2, 1, 40, 6}, QStringLiteral("文本"));
         }},
        {"add a rectangle to the selected band",
         [](DesignerWindow& w) {
             clickBand(w, TitleBand);
             QTest::mouseClick(child<QToolButton>(w, "btnAddRect"), Qt::LeftButton);
         },
         [](Template& t) {
             // Clicking the title band first makes it the target. A new rectangle is 40 by 20 mm
             // at 2 mm, 1 mm.
             t.bands[TitleBand].items << newItem(ItemKind::Rect, {2, 1, 40, 20});
         }},
        {"arrows move the selection",
         [](DesignerWindow& w) {
             // Item 1 of the detail band is the je field at 40, 0.
             clickItem(w, DetailBand, 1);
             QTest::keyClick(w.canvas(), Qt::Key_Right);
             QTest::keyClick(w.canvas(), Qt::Key_Right, Qt::ShiftModifier);
             // The expected shift of 5.5 mm across and 0.5 mm down is made of three steps: a plain
             // 0.5 mm step right, a 5 mm Shift step right, and one plain step down.
             QTest::keyClick(w.canvas(), Qt::Key_Down);
         },
         [](Template& t) { t.bands[DetailBand].items[1].rect.translate(5.5, 0.5); }},
        {"keyboard alone: PgDn selects, arrows move",
         [](DesignerWindow& w) {
             // Without a click the canvas has to be given focus explicitly, or its keys would not
             // arrive.
             w.canvas()->setFocus();
             for (int i = 0; i < 4; ++i) // title text, two column captions, then the first field
                 QTest::keyClick(w.canvas(), Qt::Key_PageDown);
             // Up moves the selected carno field 0.5 mm, from top 0 to −0.5. The expected template
             // keeps that negative position.
             QTest::keyClick(w.canvas(), Qt::Key_Up);
         },
         [](Template& t) { t.bands[DetailBand].items[0].rect.translate(0, -0.5); }},
        {"ctrl+arrows resize",
         [](DesignerWindow& w) {
             clickItem(w, DetailBand, 0);
             // Ctrl+Left narrows the item by one 0.5 mm step, from 40 to 39.5 mm, and leaves its
             // position as it was.
             QTest::keyClick(w.canvas(), Qt::Key_Left, Qt::ControlModifier);
         },
         [](Template& t) { t.bands[DetailBand].items[0].rect.setWidth(39.5); }},
        {"Delete removes the selection",
         [](DesignerWindow& w) {
             // Item 2 is the dt field; removing it leaves carno and je.
             clickItem(w, DetailBand, 2);
             QTest::keyClick(w.canvas(), Qt::Key_Delete);
         },
         [](Template& t) { t.bands[DetailBand].items.removeAt(2); }},
        {"dragging moves an item",
         [](DesignerWindow& w) {
             const QPoint from = w.canvas()->itemRect(TitleBand, 0).center();
             // The 10 mm are converted to canvas pixels and truncated to whole pixels, yet the
             // expected move is exactly 10 mm.
             const QPoint to = from + QPoint(int(10 * w.canvas()->pixelsPerMm()), 0);
             QTest::mousePress(w.canvas(), Qt::LeftButton, {}, from);
             // The move event is built by hand so that its buttons() reports the held left button.
             // Without that the canvas would see a hover rather than a drag.
             QMouseEvent move(QEvent::MouseMove, to, w.canvas()->mapToGlobal(to), Qt::NoButton,
                              Qt::LeftButton, {});
             QApplication::sendEvent(w.canvas(), &move);
             QTest::mouseRelease(w.canvas(), Qt::LeftButton, {}, to);
         },
         [](Template& t) { t.bands[TitleBand].items[0].rect.translate(10, 0); }},
        {"text, bold, alignment and frame in the property panel",
         [](DesignerWindow& w) {
             // Each of the following panel edits applies to this title text, and the expected
             // template checks them all together.
             clickItem(w, TitleBand, 0);
             typeInto(child<QLineEdit>(w, "edtText"), QStringLiteral("车辆清单 [DATE]"));
             toggle(child<QCheckBox>(w, "chkBold"));
             // Index 1 of the alignment combo gives horizontal centring; the expected align keeps
             // the vertical centring of the default.
             child<QComboBox>(w, "cbAlign")->setCurrentIndex(1);
             toggle(child<QCheckBox>(w, "chkFrameBottom"));
             setSpin(child<QDoubleSpinBox>(w, "spnSize"), 16);
         },
         [](Template& t) {
             Item& i = t.bands[TitleBand].items[0];
             i.text = QStringLiteral("车辆清单 [DATE]");
             i.bold = true;
             i.align = Qt::AlignHCenter | Qt::AlignVCenter;
             i.frame = FrameBottom;
             i.size = 16;
         }},
        {"format of a field",
         [](DesignerWindow& w) {
             // The je field already has the format "0.00"; the new format replaces it.
             clickItem(w, DetailBand, 1);
             typeInto(child<QLineEdit>(w, "edtFormat"), QStringLiteral("#,##0.00"));
         },
         [](Template& t) { t.bands[DetailBand].items[1].format = QStringLiteral("#,##0.00"); }},
        {"band height and stretch",
         [](DesignerWindow& w) {
             // The band is selected through its caption, so height and stretch edit the band
             // rather than an item.
             clickBand(w, DetailBand);
             setSpin(child<QDoubleSpinBox>(w, "spnBandHeight"), 9.5);
             toggle(child<QCheckBox>(w, "chkStretch"));
         },
         [](Template& t) {
             t.bands[DetailBand].height = 9.5;
             t.bands[DetailBand].stretch = true;
         }},
        {"page orientation and margin",
         [](DesignerWindow& w) {
             // Index 1 of the orientation combo is landscape. Page options need no selection
             // first.
             child<QComboBox>(w, "cbOrientation")->setCurrentIndex(1);
             setSpin(child<QDoubleSpinBox>(w, "spnLeft"), 20);
         },
         [](Template& t) {
             t.page.orientation = QPageLayout::Landscape;
             t.page.left = 20;
         }},
        {"a field from the field list",
         [](DesignerWindow& w) {
             clickBand(w, DetailBand);
             // The list holds column names as well as bracketed variable names. With a band
             // selected, Return on a column adds a Field item to that band.
             auto* list = child<QListWidget>(w, "lstFields");
             list->setFocus();
             list->setCurrentItem(list->findItems(QStringLiteral("nr"), Qt::MatchExactly).first());
             QTest::keyClick(list, Qt::Key_Return);
         },
         [](Template& t) {
             // The new field is 30 by 6 mm at the band's corner. It names the detail band's source
             // explicitly, not with an empty source.
             Item i = newItem(ItemKind::Field, {0, 0, 30, 6});
             i.source = QStringLiteral("frDBDataSet1");
             i.field = QStringLiteral("nr");
             t.bands[DetailBand].items << i;
         }},
        {"a variable into the selected text",
         [](DesignerWindow& w) {
             clickItem(w, TitleBand, 0);
             auto* list = child<QListWidget>(w, "lstFields");
             // With a text item selected, Return on a variable appends its name to the end of the
             // text instead of adding an item.
             list->setCurrentItem(list->findItems(QStringLiteral("[PAGE]"), Qt::MatchExactly).first());
             QTest::keyClick(list, Qt::Key_Return);
         },
         [](Template& t) { t.bands[TitleBand].items[0].text += QStringLiteral("[PAGE]"); }},
        {"a page header band",
         [](DesignerWindow& w) {
             // The combo is indexed by BandType value, so PageHeader is index 1. addBand puts the
             // new band at that index and moves the detail band to index 3, which is why the
             // expect lambda uses no band index.
             child<QComboBox>(w, "cbBand")->setCurrentIndex(int(BandType::PageHeader));
             QTest::mouseClick(child<QToolButton>(w, "btnAddBand"), Qt::LeftButton);
         },
         [](Template& t) { t.addBand(BandType::PageHeader, 10); }},
    };
    return cases;
}

} // namespace

// Each test opens a designer on a freshly saved copy of listTemplate() and checks what it writes
// back to disk. Message boxes and modal windows are answered from queues set up by the test.
class TestDesigner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editsChangeTheSavedFile_data();
    void editsChangeTheSavedFile();
    void undoAndRedo();
    void closingAsksAboutUnsavedChanges();
    void previewShowsTheEditedTemplate();

private:
    std::unique_ptr<DesignerWindow> open();

    // The template file lives in this directory for the whole test object; init rewrites it before
    // every test.
    QTemporaryDir m_dir;
    QString m_path;
    // The rows and the report are members so that they outlive the windows returned by open(),
    // which are local to each test.
    std::unique_ptr<tarvo::widgets::MemoryDataSet> m_rows;
    std::unique_ptr<Report> m_report;
};

void TestDesigner::init() {
    // Drops answers and handlers left over from an earlier test, so each test starts with empty
    // queues.
    MessageBox::clear();
    ModalRunner::clear();
    m_path = m_dir.filePath(QStringLiteral("carwh.frf"));
    // Rewriting the file every time discards whatever the previous test saved.
    test::listTemplate().save(m_path);
    m_rows = test::registerRows(40);
}

void TestDesigner::cleanup() {
    // Every queued answer and modal handler must have been used. A leftover means an expected
    // dialog never appeared.
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    QCOMPARE(MessageBox::pendingAnswers(), 0);
}

std::unique_ptr<DesignerWindow> TestDesigner::open() {
    // The template is loaded from disk, so the designer starts from its saved form. The path lets
    // it save back to the same file.
    m_report = std::make_unique<Report>(Template::load(m_path), m_path);
    // The name matches the detail band's source, so fields resolve against the 40 rows.
    m_report->setDataSource(QStringLiteral("frDBDataSet1"), m_rows.get());
    auto w = std::make_unique<DesignerWindow>(*m_report);
    w->show();
    w->activateWindow();
    // Keys sent to the window, such as Ctrl+S and Escape, rely on it being active. A failure here
    // only warns, leaving the case's own checks to report what went wrong.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the designer did not become active");
    return w;
}

void TestDesigner::editsChangeTheSavedFile_data() {
    // Only the case index goes into the data table; the row is named after the case.
    QTest::addColumn<int>("index");
    for (int i = 0; i < editCases().size(); ++i)
        QTest::newRow(editCases().at(i).name) << i;
}

void TestDesigner::editsChangeTheSavedFile() {
    QFETCH(int, index);
    const EditCase& c = editCases().at(index);
    auto w = open();
    c.act(*w);
    // An edit must mark the window modified, and the Ctrl+S that follows must clear the flag
    // again.
    QVERIFY(w->isModified());
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!w->isModified());
    Template expected = test::listTemplate();
    c.expect(expected);
    // The template is loaded back from the file, so the comparison checks the written XML rather
    // than the designer's memory.
    const Template saved = Template::load(m_path);
    if (!(saved == expected)) {
        // On a mismatch both templates are printed as XML, so the differing element can be found.
        qWarning().noquote() << "saved:\n" << saved.toXml() << "\nexpected:\n" << expected.toXml();
        QFAIL("the saved template differs");
    }
    // Only carwh.frf may remain. A second entry would be the temporary file that save renames over
    // the path.
    QVERIFY(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1); // no temporary file left
}

void TestDesigner::undoAndRedo() {
    auto w = open();
    // This copy is taken before any edit and is compared against after undo.
    const Template original = w->currentTemplate();
    clickItem(*w, DetailBand, 0);
    QTest::keyClick(w->canvas(), Qt::Key_Delete);
    QTest::mouseClick(child<QToolButton>(*w, "btnAddLine"), Qt::LeftButton);
    // The state after two edits: the detail band's carno field deleted and a line added.
    const Template edited = w->currentTemplate();
    // Ctrl+Z undoes the line and the button undoes the deletion. Two steps back reach the
    // original, the modified flag clears, and with nothing left to undo the button is disabled.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::mouseClick(child<QToolButton>(*w, "btnUndo"), Qt::LeftButton);
    QVERIFY(w->currentTemplate() == original);
    QVERIFY(!w->isModified());
    QVERIFY(!child<QToolButton>(*w, "btnUndo")->isEnabled());
    // Redo likewise goes twice, once by key and once by button, back to the edited state, which
    // counts as modified again.
    QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
    QTest::mouseClick(child<QToolButton>(*w, "btnRedo"), Qt::LeftButton);
    QVERIFY(w->currentTemplate() == edited);
    QVERIFY(w->isModified());
}

void TestDesigner::closingAsksAboutUnsavedChanges() {
    const QByteArray before = tarvo::test::readFile(m_path);
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_Escape); // nothing changed: closes without a question
    QVERIFY(!w->isVisible());
    QVERIFY(MessageBox::shown().isEmpty());

    w = open();
    QTest::mouseClick(child<QToolButton>(*w, "btnAddText"), Qt::LeftButton);
    // Answering Cancel keeps the window open.
    MessageBox::setNextAnswer(MessageBox::Cancel);
    QTest::mouseClick(child<QToolButton>(*w, "btnClose"), Qt::LeftButton);
    QVERIFY(w->isVisible());
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("报表模板已修改，是否保存？"));
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("确认"));
    // Answering No closes the window without saving; the file keeps the bytes read before the
    // first open.
    MessageBox::setNextAnswer(MessageBox::No);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QCOMPARE(tarvo::test::readFile(m_path), before);

    w = open();
    QTest::mouseClick(child<QToolButton>(*w, "btnAddText"), Qt::LeftButton);
    // Answering Yes saves during close(). The detail band had three fields, so the added text
    // makes four.
    MessageBox::setNextAnswer(MessageBox::Yes);
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(Template::load(m_path).bands[DetailBand].items.size(), 4);
}

void TestDesigner::previewShowsTheEditedTemplate() {
    auto w = open();
    clickItem(*w, TitleBand, 0);
    typeInto(child<QLineEdit>(*w, "edtText"), QStringLiteral("新标题"));
    QString found;
    // Runs when the preview opens modally. It searches for the new title, keeps the status text
    // and rejects the window so that Ctrl+E returns.
    ModalRunner::enqueue(QStringLiteral("PreviewWindow"), [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtFind"))->setText(QStringLiteral("新标题"));
        QTest::mouseClick(d.findChild<QToolButton*>(QStringLiteral("btnFind")), Qt::LeftButton);
        found = d.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
        d.reject();
    });
    // Ctrl+E previews the unsaved edit. The file still holds the old title afterwards, so
    // previewing does not save.
    QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(found, QStringLiteral("在第 1 页找到“新标题”"));
    QCOMPARE(Template::load(m_path).bands[TitleBand].items[0].text,
             test::listTemplate().bands[TitleBand].items[0].text);
    // A name nothing answers is reported instead of previewed.
    typeInto(child<QLineEdit>(*w, "edtText"), QStringLiteral("[没有的变量]"));
    // No handler is queued for a preview here; the test expects a message box naming the unknown
    // variable instead.
    QTest::mouseClick(child<QToolButton>(*w, "btnPreview"), Qt::LeftButton);
    QVERIFY(MessageBox::lastShown().text.contains(QStringLiteral("没有的变量")));
}

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
