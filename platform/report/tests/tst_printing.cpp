// The screens' entry points: the archive sheet (variables, photo, tags 1 and 2, missing template)
// and the register lists, against a real database in a program folder with the shipped templates.

#include "core/testkit/fixture.h"
#include "platform/report/designer.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "reporttest.h"
#include "testsupport/files.h"

#include <QDir>
#include <QToolButton>
#include <QtTest>

using namespace tarvo::report;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// The one car row that every test starts from. The plate literal doubles its quote, so the stored
// plate is 京A'7788, the text that archiveVariables and the photo query expect. The numeric columns
// lc, dw and nullzl come back from archiveVariable as the texts 123456, 7.5 and 8500.5.
const char kInsertCar[] =
    "insert into tblcar "
    "(dano,carno,dwname,address,tele,yyno,cxcp,dtcc,dtyx,lc,dw,fullzl,nullzl,wlcc,qdfs,rylb,"
    "edgl,dpno,fdjno,fdjxh,ys,bglyh,whdt,hddt,nsdt,cz,htele,lrdt) values "
    "('DA-0815','京A''7788','长运客运公司',"
    "'长沙市芙蓉路8号','0731-5566','YY-909','远航牌 "
    "YH1250','2019-05-03','2019-07-01',123456,7.5,18000,8500.5,"
    "'9000×2500×3500','4×2','柴油','210kW','LDP-77','FDJ-55','CA6DM2','蓝色','25','2026-05-01','2026-06-01',"
    "'2026-07-01','王建华','13900001111','2026-01-01')";

// Copies every *.frf file from the rpt folder under TARVO_SOURCE_DIR into the program folder's rpt
// folder, where the printing entry points look for templates. Copy results are not checked. A
// source folder with no templates only shows up later, when a test opens a template.
void copyShippedTemplates(const QString& programDir) {
    const QDir source(qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/rpt"));
    QDir().mkpath(programDir + QStringLiteral("/rpt"));
    for (const QString& name : source.entryList({QStringLiteral("*.frf")}))
        QFile::copy(source.filePath(name), programDir + QStringLiteral("/rpt/") + name);
}

// Queues a preview handler that saves the report as PDF to path and closes the window.
void saveFromPreview(const QString& path, int* pages = nullptr) {
    // The handler is queued for the next modal PreviewWindow, so it must be enqueued before the
    // call that opens the preview. The order inside matters: the file name is set before Save asks
    // the file dialog for one, pages are read after saving, and Exit closes the window so the
    // modal call returns.
    ModalRunner::enqueue(QStringLiteral("PreviewWindow"), [path, pages](QDialog& d) {
        tarvo::ui::FileDialog::setNextFileName(path);
        d.findChild<QToolButton*>(QStringLiteral("btnSave"))->click();
        // The page count is optional; passing no pointer skips it.
        if (pages)
            *pages = static_cast<PreviewWindow&>(d).knownPages();
        d.findChild<QToolButton*>(QStringLiteral("btnExit"))->click();
    });
}

} // namespace

// Every test gets a fresh database, program folder and archive query from init, and cleanup checks
// that nothing queued was left over.
class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void archiveVariables_data();
    void archiveVariables();
    void archiveSheetPrintsTheRowAndItsPhoto();
    void archiveDesignOpensTheTemplate();
    void archiveWithoutTemplateNamesTheFile();
    void emptyListsPrintNothing();
    void registerListPrintsItsRows();
    void registerListWithoutTemplatePrintsNothing();
    void damagedTemplateIsReported();

private:
    // Owns the database connection and program folder; cleanup resets it after the query is
    // closed.
    std::unique_ptr<CoreFixture> m_fixture;
    // The archive screen's list: a query over tblcar holding only the inserted car.
    Query m_archive;
};

// The order is needed: the connection comes before the insert and the query, and the templates are
// copied before any test prints. The statement log is cleared last, so tests see only their own
// statements; emptyListsPrintNothing relies on this when it expects exactly one logged statement.
void TestPrinting::init() {
    m_fixture = std::make_unique<CoreFixture>();
    m_fixture->connectDM();
    copyShippedTemplates(m_fixture->dir());
    m_fixture->exec(QString::fromUtf8(kInsertCar));
    DM->OpenQuery(QStringLiteral("select * from tblcar where 1=1 order by lrdt desc"), m_archive);
    QCOMPARE(m_archive.rowCount(), 1);
    DM->clearStatementLog();
}

// Each queued modal handler and message-box answer must have been used. A test that expected a
// window that never opened fails here. The query is closed before the fixture, and so its
// connection, is destroyed.
void TestPrinting::cleanup() {
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    QCOMPARE(MessageBox::pendingAnswers(), 0);
    m_archive.close();
    m_fixture.reset();
}

// Each row gives a name passed to archiveVariable and the text expected back. "<own>" means the
// function left the caller's preset value alone.
void TestPrinting::archiveVariables_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("dano") << "dano"
                          << "DA-0815";
    QTest::newRow("carno") << "carno"
                           << "京A'7788";
    QTest::newRow("address") << "address"
                             << "长沙市芙蓉路8号";
    QTest::newRow("tele") << "tele"
                          << "0731-5566";
    QTest::newRow("dtcc is a date") << "dtcc"
                                    << "2019-05-03";
    QTest::newRow("dtyx is a date") << "dtyx"
                                    << "2019-07-01";
    QTest::newRow("lc as its text") << "lc"
                                    << "123456";
    QTest::newRow("dw as its text") << "dw"
                                    << "7.5";
    QTest::newRow("nullzl as its text") << "nullzl"
                                        << "8500.5";
    QTest::newRow("fdjxh") << "fdjxh"
                           << "CA6DM2";
    QTest::newRow("bglyh") << "bglyh"
                           << "25";
    // Names compare exactly; others keep the engine's value.
    QTest::newRow("case differs") << "DTCC"
                                  << "<own>";
    // cz is a column of the row, yet it is not answered, so the preset value stays.
    QTest::newRow("not a sheet variable") << "cz"
                                          << "<own>";
    // PAGE is left for the engine to fill.
    QTest::newRow("built-in") << "PAGE"
                              << "<own>";
}

// v starts as "<own>", so a name archiveVariable does not answer is visible as unchanged. For
// example, "dtcc" becomes 2019-05-03, while "DTCC" stays "<own>".
void TestPrinting::archiveVariables() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QVariant v = QStringLiteral("<own>");
    archiveVariable(m_archive, name, v);
    QCOMPARE(v.toString(), value);
}

// 打印 (tag 1): the preview shows the current row's sheet with its photo; saved as PDF it holds
// every variable's text. The photo statement doubles the quote of the plate.
void TestPrinting::archiveSheetPrintsTheRowAndItsPhoto() {
    // Stores a 400×300 green JPEG for the plate. The log is cleared afterwards, so the check at
    // 146 sees only statements run by printing.
    DM->CallProcedure(QStringLiteral("provcarimg_add"),
                      {{QStringLiteral("carno"), QStringLiteral("京A'7788")},
                       {QStringLiteral("img"), test::jpegBytes(QColor(20, 160, 40), {400, 300})}});
    DM->clearStatementLog();
    const QString pdf = m_fixture->file(QStringLiteral("sheet.pdf"));
    // Queued before printArchive because the preview is modal and would otherwise block.
    saveFromPreview(pdf);
    printArchive(nullptr, ActionPreview, m_archive);
    QCOMPARE(ModalRunner::executed(), QStringList{QStringLiteral("tarvo::report::PreviewWindow")});
    // The plate is embedded as an SQL literal, so its quote appears doubled in the statement.
    QVERIFY(DM->statementLog().contains(QStringLiteral("select img from tcarimg where carno='京A''7788'")));
    const QString text = test::pdfText(pdf);
    // The list mixes row values with label texts that come from the template itself, such as 出厂日期：
    // and 百公里油耗：.
    for (const char* expected : {"车辆技术档案",
                                 "DA-0815",
                                 "京A'7788",
                                 "长运客运公司",
                                 "长沙市芙蓉路8号",
                                 "0731-5566",
                                 "YY-909",
                                 "远航牌 YH1250",
                                 "2019-05-03",
                                 "2019-07-01",
                                 "123456",
                                 "7.5",
                                 "18000",
                                 "8500.5",
                                 "9000×2500×3500",
                                 "4×2",
                                 "柴油",
                                 "210kW",
                                 "LDP-77",
                                 "FDJ-55",
                                 "CA6DM2",
                                 "蓝色",
                                 "25",
                                 "出厂日期：",
                                 "百公里油耗："}) {
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }
    // The photo fills the sheet's picture frame.
    Query photo;
    // The report is built again outside the preview so its layout and rendered page can be
    // inspected directly.
    const auto report = archiveReport(ProgramFile(QStringLiteral("rpt/car.frf")), m_archive, photo);
    const Item* frame = nullptr;
    // Keeps the last picture item of the Title band; if there is none, frame stays null and the
    // next check fails.
    for (const Item& item : report->layoutTemplate().band(BandType::Title)->items)
        frame = item.kind == ItemKind::Picture ? &item : frame;
    QVERIFY(frame);
    const QImage page = test::renderPage(*report, 0, 3);
    // Item rectangles are relative to the band. Adding the printable area's top-left gives the
    // paper position in mm, and multiplying by 3, the render scale, gives pixels.
    const QPointF centre = frame->rect.center() + report->layoutTemplate().page.printable().topLeft();
    const QColor c = page.pixelColor((centre * 3).toPoint());
    // Loose thresholds around the stored colour 20,160,40 allow for JPEG compression and scaling.
    QVERIFY2(c.green() > 130 && c.red() < 60, qPrintable(c.name()));
}

// The design action opens the designer on car.frf. The handler records the caption, checks that
// the loaded template has bands, and rejects the dialog so printArchive returns.
void TestPrinting::archiveDesignOpensTheTemplate() {
    QString caption;
    ModalRunner::enqueue(QStringLiteral("DesignerWindow"), [&](QDialog& d) {
        caption = d.windowTitle();
        QVERIFY(!static_cast<DesignerWindow&>(d).currentTemplate().bands.isEmpty());
        d.reject();
    });
    printArchive(nullptr, ActionDesign, m_archive);
    QCOMPARE(caption, QStringLiteral("报表设计 - car.frf"));
}

// With car.frf deleted, each action shows exactly one 提示 message whose text holds the full missing
// path, and no window opens.
void TestPrinting::archiveWithoutTemplateNamesTheFile() {
    QVERIFY(QFile::remove(m_fixture->file(QStringLiteral("rpt/car.frf"))));
    for (int tag : {ActionPreview, ActionDesign}) {
        MessageBox::clear();
        printArchive(nullptr, tag, m_archive);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
        QVERIFY2(MessageBox::lastShown().text.contains(m_fixture->file(QStringLiteral("rpt/car.frf"))),
                 qPrintable(MessageBox::lastShown().text));
    }
    QVERIFY(ModalRunner::executed().isEmpty());
}

// An empty result and a never-opened query are both tried with each action on both entry points.
// Nothing may happen: no window and no message. The log holds only the select from 214, so
// printing ran no statement.
void TestPrinting::emptyListsPrintNothing() {
    Query empty;
    DM->OpenQuery(QStringLiteral("select * from tblcar where 1=0"), empty);
    Query closed;
    for (const Query* list : {&empty, &closed}) {
        for (int action : {ActionPreview, ActionDesign}) {
            printArchive(nullptr, action, *list);
            printRegisterList(nullptr, action, QStringLiteral("carwh.frf"), *list);
        }
    }
    QVERIFY(ModalRunner::executed().isEmpty());
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(DM->statementLog().size(), 1);
}

// Sixty fee rows for the one car: je runs 100.5, 101.5, … 159.5, and info runs 第1次 to 第60次.
void TestPrinting::registerListPrintsItsRows() {
    for (int i = 0; i < 60; ++i) {
        m_fixture->exec(
            QStringLiteral("insert into tblcar_ns (carno,je,jbr,dtns,dtdq,info,opertor,lrdt) values "
                           "('京A''7788',%1,'李明','2025-03-01','2026-03-01','第%2次','Admin','2025-03-02')")
                .arg(100.5 + i)
                .arg(i + 1));
    }
    Query rows;
    // The left join with v_car adds the car's columns to each row, which is why the company name
    // is expected once per row at 252.
    DM->OpenQuery(
        QStringLiteral("select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where 1=1 "
                       "order by lrdt DESC"),
        rows);
    QCOMPARE(rows.rowCount(), 60);
    const QString pdf = m_fixture->file(QStringLiteral("ns.pdf"));
    int pages = 0;
    saveFromPreview(pdf, &pages);
    printRegisterList(nullptr, ActionPreview, QStringLiteral("carns.frf"), rows);
    // pages is written only by the preview handler, so a value of at least 1 shows the preview
    // really ran.
    QVERIFY(pages >= 1);
    const QString text = test::pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("年审管理")));
    QVERIFY(text.contains(QStringLiteral("条目数：60条")));
    QVERIFY(text.contains(QStringLiteral("下次年审日期")));
    // 60 * 100.5 + (0 + 1 + ... + 59) = 7800
    QVERIFY2(text.contains(QStringLiteral("7800.00")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("长运客运公司")), 60);
}

void TestPrinting::registerListWithoutTemplatePrintsNothing() {
    // Unlike the archive sheet, a register list with a missing template shows no message and opens
    // no window.
    QVERIFY(QFile::remove(m_fixture->file(QStringLiteral("rpt/carwh.frf"))));
    for (int action : {ActionPreview, ActionDesign})
        printRegisterList(nullptr, action, QStringLiteral("carwh.frf"), m_archive);
    QVERIFY(ModalRunner::executed().isEmpty());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestPrinting::damagedTemplateIsReported() {
    // The file is unfinished XML: the report element is never closed. Loading fails, and a
    // critical message names the file.
    tarvo::test::writeFile(m_fixture->file(QStringLiteral("rpt/carsg.frf")),
                           "<report><band type=\"detail\"/>");
    printRegisterList(nullptr, ActionPreview, QStringLiteral("carsg.frf"), m_archive);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::lastShown().text.contains(QStringLiteral("carsg.frf")));
    QCOMPARE(MessageBox::lastShown().icon, MessageBox::Critical);
    // A template that names fields the list does not have: the names are reported, no preview.
    MessageBox::clear();
    // carwh.frf is printed against m_archive, whose rows have only tblcar columns. The field nr
    // that the template uses is reported by name before any preview opens.
    printRegisterList(nullptr, ActionPreview, QStringLiteral("carwh.frf"), m_archive);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::lastShown().text.contains(QStringLiteral("字段“nr”")),
             qPrintable(MessageBox::lastShown().text));
    QVERIFY(ModalRunner::executed().isEmpty());
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
