// The print preview driven as a user does: buttons, keys, the file dialogs, the print dialog and
// the desktop through their seams.

#include "platform/report/preview.h"
#include "platform/ui/desktop.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/ui/testmode.h"
#include "reporttest.h"
#include "testsupport/files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tarvo::report;
using tarvo::ui::FileDialog;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

// Each test opens a PreviewWindow on listTemplate() with 100 register rows and waits until the
// layout is complete. File dialogs, message boxes, the print dialog and the desktop are answered
// from queues that the test fills.
class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pagesMoveByButtonsAndKeys();
    void firstPageShowsBeforeTheRestIsLaidOut();
    void zoomChangesThePageSize();
    void saveWritesAPdfAndAsksBeforeReplacing();
    void openShowsASavedPdfWithTheDesktop();
    void printUsesThePrintDialogsChoices();
    void findGoesFromHitToHit();
    void helpAndClose();

private:
    // Finds a toolbar button by object name, or returns null when there is none.
    QToolButton* button(const char* name) { return m_window->findChild<QToolButton*>(QLatin1String(name)); }
    QString pagesText() { return m_window->findChild<QLabel*>(QStringLiteral("lblPages"))->text(); }

    // Members are destroyed in reverse order, so the window goes before the report it shows and
    // the report before its rows.
    std::unique_ptr<tarvo::widgets::MemoryDataSet> m_rows;
    std::unique_ptr<Report> m_report;
    std::unique_ptr<PreviewWindow> m_window;
    QTemporaryDir m_dir;
};

void TestPreview::init() {
    // Clears every queue, so answers left over from another test cannot be consumed here.
    MessageBox::clear();
    ModalRunner::clear();
    FileDialog::clear();
    tarvo::ui::Desktop::clear();
    m_rows = test::registerRows(100);
    m_report = std::make_unique<Report>(test::listTemplate(), QStringLiteral("carwh.frf"));
    m_report->setDataSource(QStringLiteral("frDBDataSet1"), m_rows.get());
    m_window = std::make_unique<PreviewWindow>(*m_report);
    m_window->show();
    // The layout is still running after show(). Waiting for it makes page counts and the last page
    // settled in every test.
    QTRY_VERIFY(m_window->layoutComplete());
}

void TestPreview::cleanup() {
    // The window is destroyed here because init replaces m_report before m_window. An old window
    // still alive at that point would refer to a destroyed report.
    m_window.reset();
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    QCOMPARE(MessageBox::pendingAnswers(), 0);
    QCOMPARE(FileDialog::pendingFileNames(), 0);
}

void TestPreview::pagesMoveByButtonsAndKeys() {
    // A separate Layout counts the pages without going through the window, giving the figure the
    // label and the last page are checked against.
    Layout layout(*m_report);
    const int pages = layout.pageCount();
    QVERIFY(pages >= 3);
    QCOMPARE(pagesText(), QStringLiteral("共 %1 页").arg(pages));
    QVERIFY(!button("btnPrior")->isEnabled());
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    // currentPage is zero-based, so after one Next it is 1, i.e. the second page.
    QCOMPARE(m_window->currentPage(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_PageDown);
    QCOMPARE(m_window->currentPage(), 2);
    QTest::keyClick(m_window.get(), Qt::Key_PageUp);
    QCOMPARE(m_window->currentPage(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_window->currentPage(), pages - 1);
    QVERIFY(!button("btnNext")->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_PageDown); // stays on the last page
    QCOMPARE(m_window->currentPage(), pages - 1);
    QTest::mouseClick(button("btnFirst"), Qt::LeftButton);
    QCOMPARE(m_window->currentPage(), 0);
    auto* page = m_window->findChild<QSpinBox*>(QStringLiteral("edtPage"));
    // The spin box counts from 1 and follows typing without Return: typing 3 shows the third page,
    // index 2.
    page->selectAll();
    QTest::keyClicks(page, QStringLiteral("3"));
    QCOMPARE(m_window->currentPage(), 2);
}

// With 20,000 rows the window opens on page 1; the count fills in while the user looks.
void TestPreview::firstPageShowsBeforeTheRestIsLaidOut() {
    // 20,000 rows with stretching, wrapped detail rows. The window is checked straight after
    // construction, when only the first page is known.
    auto rows = test::registerRows(20000);
    Template t = test::listTemplate();
    t.band(BandType::Detail)->stretch = true;
    t.band(BandType::Detail)->items[0].wrap = true;
    Report report(t);
    report.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    PreviewWindow window(report);
    QCOMPARE(window.knownPages(), 1);
    QVERIFY(!window.layoutComplete());
    // While the count is incomplete the label ends with "+ 页", and Next stays enabled because more
    // pages may follow.
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("lblPages"))->text().endsWith(QStringLiteral("+ 页")));
    QVERIFY(window.findChild<QToolButton*>(QStringLiteral("btnNext"))->isEnabled());
    // Allows up to 120 s for the layout. Afterwards the label shows the final count.
    QTRY_VERIFY_WITH_TIMEOUT(window.layoutComplete(), 120000);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblPages"))->text(),
             QStringLiteral("共 %1 页").arg(window.knownPages()));
}

void TestPreview::zoomChangesThePageSize() {
    auto* zoom = m_window->findChild<QComboBox*>(QStringLiteral("cbZoom"));
    QWidget* page = m_window->findChild<QScrollArea*>(QStringLiteral("scrollPages"))->widget();
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("100%")));
    const int at100 = page->width();
    // At 100% the page widget is A4's 210 mm in screen pixels plus 24 px that do not scale. At 96
    // dpi, for example, 210 × 96 / 25.4 ≈ 793.7, so about 818 px, within 2 px.
    QVERIFY(std::abs(at100 - 24 - 210 * m_window->logicalDpiX() / 25.4) < 2);
    // Ctrl+Plus steps from 100% to 150%. Only the scaled part grows, so the expected width is 24 +
    // 1.5 × (at100 − 24).
    QTest::keyClick(m_window.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(zoom->currentText(), QStringLiteral("150%"));
    QVERIFY(std::abs(page->width() - 24 - 1.5 * (at100 - 24)) < 2);
    // "整页" must fit the whole page inside the scroll area's viewport.
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("整页")));
    QWidget* viewport = m_window->findChild<QScrollArea*>(QStringLiteral("scrollPages"))->viewport();
    QVERIFY(page->height() <= viewport->height() && page->width() <= viewport->width());
}

void TestPreview::saveWritesAPdfAndAsksBeforeReplacing() {
    const QString path = m_dir.filePath(QStringLiteral("清单.pdf"));
    // The chosen name has no suffix. The window adds ".pdf", which is why the PDF is then read
    // from path.
    FileDialog::setNextFileName(m_dir.filePath(QStringLiteral("清单"))); // ".pdf" is added
    QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FileDialog::requests().last().filter, QStringLiteral("PDF 文件 (*.pdf)"));
    // The last of the 100 rows is 京A10099 (10000 + 99), so finding it shows every row reached the
    // file. Reading it needs pdftotext on the PATH.
    QVERIFY(test::pdfText(path).contains(QStringLiteral("京A10099")));
    // Saving over it asks; No keeps the file.
    tarvo::test::writeFile(path, "kept");
    // The next save asks whether to replace the existing file; the answer No must leave its
    // content "kept".
    FileDialog::setNextFileName(path);
    MessageBox::setNextAnswer(MessageBox::No);
    QTest::mouseClick(button("btnSave"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("文件 %1 已存在，是否替换？").arg(path));
    QCOMPARE(tarvo::test::readFile(path), QByteArray("kept"));
    // With the file name empty nothing is written, and the file must keep its bytes.
    FileDialog::setNextFileName(QString()); // cancelled
    QTest::mouseClick(button("btnSave"), Qt::LeftButton);
    QCOMPARE(tarvo::test::readFile(path), QByteArray("kept"));
}

void TestPreview::openShowsASavedPdfWithTheDesktop() {
    const QString path = m_dir.filePath(QStringLiteral("a.pdf"));
    FileDialog::setNextFileName(path);
    // Saving first records the path the open dialog then starts from.
    QTest::mouseClick(button("btnSave"), Qt::LeftButton);
    FileDialog::setNextFileName(path);
    QTest::mouseClick(button("btnOpen"), Qt::LeftButton);
    QCOMPARE(FileDialog::requests().last().directory, path); // starts at the last saved file
    // Exactly one desktop request is made, for the chosen file as a file URL.
    QCOMPARE(tarvo::ui::Desktop::requests().size(), 1);
    QCOMPARE(tarvo::ui::Desktop::requests().first().url, QUrl::fromLocalFile(path));
    // The desktop's next open fails; the window must report it in a message box.
    tarvo::ui::Desktop::setNextResult(false);
    FileDialog::setNextFileName(path);
    QTest::mouseClick(button("btnOpen"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("无法打开文件 %1").arg(path));
}

// The print dialog runs through the modal runner; the pages chosen there are printed.
void TestPreview::printUsesThePrintDialogsChoices() {
    const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
    int maximum = 0;
    // Runs when the window shows QPrintDialog modally. It directs output to a PDF at path with
    // pages 2 to 3 instead of a printer, then accepts.
    ModalRunner::enqueue(QStringLiteral("QPrintDialog"), [&](QDialog& d) {
        auto& dialog = static_cast<QPrintDialog&>(d);
        maximum = dialog.maxPage();
        QPrinter* printer = dialog.printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 3);
        d.done(QDialog::Accepted);
    });
    QTest::keyClick(m_window.get(), Qt::Key_P, Qt::ControlModifier);
    // The dialog's last page equals the report's page count.
    QCOMPARE(maximum, Layout(*m_report).pageCount());
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
             QStringLiteral("已打印 2 页"));
    const QString text = test::pdfText(path);
    // 京A10000 is the first row and lies only on page 1, so its absence shows that page was
    // skipped. The footers name the two pages printed.
    QVERIFY(!text.contains(QStringLiteral("京A10000")));
    QVERIFY(text.contains(QStringLiteral("第2页")) && text.contains(QStringLiteral("第3页")));
    // Cancelled: nothing printed.
    QFile::remove(path);
    // A rejected dialog prints nothing, so the removed file must not reappear.
    ModalRunner::enqueue(QStringLiteral("QPrintDialog"), [](QDialog& d) { d.reject(); });
    QTest::mouseClick(button("btnPrint"), Qt::LeftButton);
    QVERIFY(!QFile::exists(path));
}

void TestPreview::findGoesFromHitToHit() {
    auto* find = m_window->findChild<QLineEdit*>(QStringLiteral("edtFind"));
    // Ctrl+F moves focus to the find box.
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), find);
    // Typed in lower case yet found as 京A10080, so the search ignores letter case. The hit must
    // lie beyond the first page.
    QTest::keyClicks(find, QStringLiteral("a10080"));
    QTest::keyClick(find, Qt::Key_Return);
    const int hit = m_window->currentPage();
    QVERIFY(hit > 0);
    // A fresh layout supplies that page's texts, as pairs whose second member is the text, to
    // confirm the hit.
    Layout layout(*m_report);
    layout.pageCount();
    const auto texts = layout.pageTexts(hit);
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const auto& t) { return t.second == QStringLiteral("京A10080"); }));
    // "共" is in the title and in every page's footer: F3 walks on hit by hit and wraps round.
    QTest::mouseClick(button("btnFirst"), Qt::LeftButton);
    find->setText(QStringLiteral("共"));
    // The search starts at the beginning of the current page, so the first hit is the title on
    // page index 0.
    QTest::mouseClick(button("btnFind"), Qt::LeftButton); // the title's "共100条"
    QCOMPARE(m_window->currentPage(), 0);
    QTest::keyClick(m_window.get(), Qt::Key_F3); // the footer of page 1
    QCOMPARE(m_window->currentPage(), 0);
    // The second F3 leaves page 1's footer for the next hit, the footer on page index 1.
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    QCOMPARE(m_window->currentPage(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_End, Qt::ControlModifier);
    // After Ctrl+End the first F3 finds the last page's footer and the second wraps round to the
    // title on the first page.
    QTest::keyClick(m_window.get(), Qt::Key_F3); // from the last page's footer back to the title
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    QCOMPARE(m_window->currentPage(), 0);
    find->setText(QStringLiteral("没有这个"));
    // Text that appears nowhere produces a message box quoting it.
    QTest::mouseClick(button("btnFind"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("没有找到“没有这个”"));
}

void TestPreview::helpAndClose() {
    // F1 and btnHelp each show one help message box, two in all.
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("帮助"));
    QTest::mouseClick(button("btnHelp"), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 2);
    // Escape hides the window. After it is shown again, Exit hides it too, with the result
    // Rejected.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    m_window->show();
    QTest::mouseClick(button("btnExit"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
