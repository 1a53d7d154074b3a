// The template format and the engine: loading errors, round trips, pages, sums, pictures, PDF text.

#include "platform/report/painting.h"
#include "platform/report/report.h"
#include "platform/text/error.h"
#include "platform/ui/clock.h"
#include "reporttest.h"
#include "testsupport/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace tarvo::report;
using namespace tarvo::report::test;

namespace {
// Points into the source tree's rpt folder, not a program folder.
QString shippedTemplate(const QString& name) {
    return qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/rpt/") + name;
}
// The six shipped templates checked by the round trip.
const QStringList kShipped = {"car.frf", "carwh.frf", "carpd.frf", "carsg.frf", "carbx.frf", "carns.frf"};
} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    // A fixed clock gives [DATE] a known expansion in variablesAnswerInOrder; cleanup clears it
    // for the other tests.
    void init() { tarvo::ui::Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(10, 0))); }
    void cleanup() { tarvo::ui::Clock::clear(); }

    void damagedTemplatesAreRefusedWithTheirReason_data();
    void damagedTemplatesAreRefusedWithTheirReason();
    void missingTemplateNamesTheFile();
    void shippedTemplatesSurviveARoundTrip_data();
    void shippedTemplatesSurviveARoundTrip();
    void longListsBreakWithHeadersAndSums();
    void variablesAnswerInOrder();
    void unknownNamesAreReportedBeforePrinting();
    void photoFillsItsFrameAndBadPicturesLeaveItEmpty();
    void wideTextIsClippedOrWrapped();
    void emptyListPrintsOnePage();
    void hugeListLaysOutWithoutHolding();
};

// Each row gives the bytes of a template file and a fragment that the error message must contain.
// head is the shared two-line prologue of a valid file.
void TestReport::damagedTemplatesAreRefusedWithTheirReason_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason");
    const QByteArray head = "<?xml version=\"1.0\"?>\n<report version=\"1\">\n";
    QTest::newRow("empty") << QByteArray("  \n") << "文件是空的";
    QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary") << "不是报表模板";
    QTest::newRow("other root") << QByteArray("<html></html>") << "不是报表模板";
    QTest::newRow("truncated") << head + "<band type=\"title\" height=\"5\"><text x=\"1\""
                               << "第 3 行";
    QTest::newRow("unknown element") << head + "<chart/></report>"
                                     << "未知的元素 chart";
    QTest::newRow("unknown item") << head + "<band type=\"title\"><chart/></band></report>"
                                  << "未知的项目 chart";
    QTest::newRow("unknown attribute") << head + "<band type=\"title\" colour=\"red\"/></report>"
                                       << "没有属性 colour";
    QTest::newRow("bad number") << head + "<band type=\"title\"><text x=\"abc\"/></band></report>"
                                << "属性 x 的值“abc”";
    QTest::newRow("bad flag") << head + "<band type=\"title\"><text bold=\"yes\"/></band></report>"
                              << "true 或 false";
    QTest::newRow("bad band") << head + "<band type=\"middle\"/></report>"
                              << "type 的值“middle”无效";
    QTest::newRow("two titles") << head + "<band type=\"title\"/><band type=\"title\"/></report>"
                                << "出现了两次";
    QTest::newRow("detail without source") << head + "<band type=\"detail\"/></report>"
                                           << "缺少属性 source";
    QTest::newRow("field without field") << head + "<band type=\"title\"><field/></band></report>"
                                         << "缺少属性 field";
    // A version above the one the loader reads is refused as newer, not as damaged.
    QTest::newRow("newer format") << QByteArray("<report version=\"9\"/>") << "比本程序新";
    QTest::newRow("bad frame") << head + "<band type=\"title\"><text frame=\"round\"/></band></report>"
                               << "边框“round”";
}

// Every damaged file is written as carwh.frf, so the message must name the file as well as the
// reason. A load that succeeds ends the row with QFAIL.
void TestReport::damagedTemplatesAreRefusedWithTheirReason() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("carwh.frf"));
    tarvo::test::writeFile(path, xml);
    try {
        Template::load(path);
        QFAIL("a damaged template was loaded");
    } catch (const tarvo::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("carwh.frf")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

// Loading an absent file throws. The message holds the full path and 不存在.
void TestReport::missingTemplateNamesTheFile() {
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Template::load(dir.filePath(QStringLiteral("car.frf"))));
    try {
        Template::load(dir.filePath(QStringLiteral("car.frf")));
    } catch (const tarvo::Error& e) {
        QVERIFY(e.message().contains(dir.filePath(QStringLiteral("car.frf"))));
        QVERIFY(e.message().contains(QStringLiteral("不存在")));
    }
}

void TestReport::shippedTemplatesSurviveARoundTrip_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : kShipped)
        QTest::newRow(qPrintable(name)) << name;
}

// Every shipped template loads; written out and read again it is the same template and prints
// the same pages.
void TestReport::shippedTemplatesSurviveARoundTrip() {
    QFETCH(QString, name);
    const Template original = Template::load(shippedTemplate(name));
    QVERIFY(!original.bands.isEmpty());
    QTemporaryDir dir;
    const QString copy = dir.filePath(name);
    original.save(copy);
    const Template again = Template::load(copy);
    QVERIFY(again == original);

    auto rows = registerRows(30);
    Report a(original, name), b(again, name);
    for (Report* r : {&a, &b})
        r->setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    QCOMPARE(renderPage(a, 0, 2), renderPage(b, 0, 2));
}

// 120 rows, so the list spans several pages. check() runs first, so an unknown name would throw
// before the PDF is written.
void TestReport::longListsBreakWithHeadersAndSums() {
    auto rows = registerRows(120);
    Report report(listTemplate(), QStringLiteral("list.frf"));
    report.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    report.check();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    writePdf(report, pdf);

    Layout layout(report);
    const int pages = layout.pageCount();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // Each page repeats the column header; every row is printed once, in order.
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY2(text.contains(QStringLiteral("车牌号")),
                 qPrintable(QStringLiteral("page %1: %2").arg(page).arg(text)));
        QVERIFY2(text.contains(QStringLiteral("第%1页 共%2页").arg(page).arg(pages)), qPrintable(text));
        all += text;
    }
    // The title band, with its row count, appears once across all pages, not on each page.
    QCOMPARE(all.count(QStringLiteral("维修清单 共120条")), 1);
    for (int i = 0; i < 120; ++i)
        QCOMPARE(all.count(QStringLiteral("京A%1").arg(10000 + i)), 1);
    QVERIFY(all.indexOf(QStringLiteral("京A10000")) < all.indexOf(QStringLiteral("京A10119")));
    QVERIFY(all.contains(QStringLiteral("2024-01-01"))); // dates print as yyyy-MM-dd
    // 1.25 + 2.25 + ... + 120.25 = 120 * 1.25 + 7140
    QVERIFY2(pdfText(pdf, pages).contains(QStringLiteral("合计7290.00元")), qPrintable(pdfText(pdf, pages)));
}

// The template defines org and dano. The handler records every name it is asked about and
// overrides only dano.
void TestReport::variablesAnswerInOrder() {
    Template t;
    t.variables = {{QStringLiteral("org"), QStringLiteral("车队")},
                   {QStringLiteral("dano"), QStringLiteral("own")}};
    t.addBand(BandType::Title, 20);
    Report report(t);
    auto rows = registerRows(2);
    report.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    QStringList asked;
    report.setVariableHandler([&](const QString& name, QVariant& value) {
        asked << name;
        if (name == u"dano")
            value = QStringLiteral("A-01");
    });
    // Page 2 of 5, which is what [PAGE]/[PAGES] expand to.
    const Report::Context c{2, 5, -1};
    // The handler wins; an unknown name keeps the engine's own value (variable, built-in, field).
    QCOMPARE(report.expand(QStringLiteral("[dano]|[org]|[PAGE]/[PAGES]|[DATE]|[carno]|[[x]"), c),
             QStringLiteral("A-01|车队|2/5|2026-03-09|京A10000|[x]"));
    // Names are asked in the order they appear, including built-ins and fields. The escaped [[x]
    // is printed as [x] and is never passed to the handler.
    QCOMPARE(asked, QStringList({"dano", "org", "PAGE", "PAGES", "DATE", "carno"}));
    // Names compare exactly: "DANO" is not "dano".
    bool known = true;
    report.value(QStringLiteral("DANO"), c, &known);
    QVERIFY(!known);
}

// An unknown field in the detail band and an unknown variable in the title band are both reported
// in one error that also names the file. A report with no data source bound also fails the check.
void TestReport::unknownNamesAreReportedBeforePrinting() {
    Template t = listTemplate();
    t.band(BandType::Detail)->items << fieldItem(QStringLiteral("nosuch"), {0, 0, 10, 5});
    t.band(BandType::Title)->items << textItem(QStringLiteral("[机构名称]"), {0, 0, 10, 5});
    Report report(t, QStringLiteral("/x/rpt/carwh.frf"));
    auto rows = registerRows(3);
    report.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    try {
        report.check();
        QFAIL("unknown names passed the check");
    } catch (const tarvo::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("carwh.frf")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("nosuch")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("机构名称")), qPrintable(e.message()));
    }
    Report noSource(listTemplate(), QStringLiteral("carwh.frf"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, noSource.check());
}

// Margins of 10 mm and a 60×45 mm framed picture at 100,20 in the Title band. Its data comes from
// the img column of a data set bound under the name photo.
void TestReport::photoFillsItsFrameAndBadPicturesLeaveItEmpty() {
    Template t;
    t.page.left = t.page.top = 10;
    Item photo;
    photo.kind = ItemKind::Picture;
    photo.source = QStringLiteral("photo");
    photo.field = QStringLiteral("img");
    photo.rect = QRectF(100, 20, 60, 45);
    photo.frame = FrameAll;
    t.addBand(BandType::Title, 100).items << photo;
    tarvo::widgets::MemoryDataSet images;
    images.setFields({{"img", QMetaType::QByteArray}});
    Report report(t);
    report.setDataSource(QStringLiteral("photo"), &images);
    const double ppm = 4;
    // Samples the rendered page at a position in mm, using ppm pixels per mm.
    auto at = [&](const QImage& page, double x, double y) {
        return QColor(page.pixel(int(x * ppm), int(y * ppm)));
    };

    images.appendRow({jpegBytes(QColor(200, 30, 30))});
    images.endAppend();
    QImage page = renderPage(report, 0, ppm);
    // Paper position = margin + band position: the frame spans x 110..170, y 30..75 mm.
    QVERIFY(at(page, 140, 52).red() > 180 && at(page, 140, 52).green() < 70);
    // 105 mm is left of the frame and 80 mm is below its bottom at 75 mm, so both points stay
    // white.
    QCOMPARE(at(page, 105, 52), QColor(Qt::white));
    QCOMPARE(at(page, 140, 80), QColor(Qt::white));
    QVERIFY(at(page, 110, 52).value() < 90); // the frame's left edge

    // Bytes that are not a JPEG, and empty bytes: the frame is still drawn, but its inside stays
    // white. The data set is cleared and refilled before each render.
    for (const QByteArray& bad : {QByteArray("GIF89a not a jpeg"), QByteArray()}) {
        images.clear();
        images.appendRow({bad});
        images.endAppend();
        page = renderPage(report, 0, ppm);
        QCOMPARE(at(page, 140, 52), QColor(Qt::white));
        QVERIFY(at(page, 110, 52).value() < 90);
    }
}

// The text, repeated three times, is far wider than its 30 mm item.
void TestReport::wideTextIsClippedOrWrapped() {
    const QString text =
        QStringLiteral("发动机、底盘、电气系统全面检查并更换机油滤清器及空气滤清器").repeated(3);
    Template t;
    Band& detail = t.addBand(BandType::Detail, 6);
    detail.source = QStringLiteral("rows");
    detail.items << textItem(text, {0, 0, 30, 6});
    tarvo::widgets::MemoryDataSet rows;
    rows.setFields({{"x"}});
    rows.appendRow({1});
    rows.endAppend();
    Report report(t);
    report.setDataSource(QStringLiteral("rows"), &rows);
    // Not wrapped: the row keeps its height and the text stays inside its item.
    Layout clipped(report);
    QCOMPARE(clipped.pageCount(), 1);
    QCOMPARE(clipped.bands(0).first().rect.height(), 6.0);
    const QImage page = renderPage(report, 0, 4);
    // Scans the middle of the 6 mm row from 1 mm past the item's right edge to the page's edge;
    // every pixel must be white.
    const int y = int((t.page.top + 3) * 4);
    for (int x = int((t.page.left + 31) * 4); x < page.width(); ++x)
        QCOMPARE(QColor(page.pixel(x, y)), QColor(Qt::white));
    // Wrapped in a stretching band: the row grows to hold every line.
    detail.stretch = true;
    detail.items[0].wrap = true;
    report.setTemplate(t);
    Layout wrapped(report);
    // The comma operator runs pageCount before bands(0) is read, and discards its result.
    const double height = (wrapped.pageCount(), wrapped.bands(0).first().rect.height());
    QVERIFY2(height > 30, qPrintable(QString::number(height)));
    // The grown band must match the wrapped text's height, converted from units to mm, within 1e-4
    // mm.
    QVERIFY(std::abs(textHeight(detail.items[0], text) / UnitsPerMm - height) < 1e-4);
}

// With no rows there is still one page, carrying the title, column header, a zero total and the
// page footer.
void TestReport::emptyListPrintsOnePage() {
    auto rows = registerRows(0);
    Report report(listTemplate());
    report.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    QTemporaryDir dir;
    writePdf(report, dir.filePath(QStringLiteral("empty.pdf")));
    const QString text = pdfText(dir.filePath(QStringLiteral("empty.pdf")));
    QVERIFY2(text.contains(QStringLiteral("维修清单 共0条")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("车牌号")));
    QVERIFY(text.contains(QStringLiteral("合计0.00元")));
    QVERIFY(text.contains(QStringLiteral("第1页 共1页")));
}

// 100,000 rows: pages are counted without painting, any page can be painted on its own.
void TestReport::hugeListLaysOutWithoutHolding() {
    auto rows = registerRows(100000);
    Report report(listTemplate());
    report.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    Layout layout(report);
    // paginate(1) returns false and leaves just one page known, so layout stops early instead of
    // running through every row.
    QVERIFY(!layout.paginate(1));
    QCOMPARE(layout.knownPages(), 1);
    const int pages = layout.pageCount();
    const auto last = layout.bands(pages - 1);
    // On the last page, the band before the final one is the summary.
    QCOMPARE(last.at(last.size() - 2).band->type, BandType::Summary);
    int printed = 0;
    for (int page = 0; page < pages; page += pages / 7) {
        for (const PlacedBand& b : layout.bands(page))
            printed += b.band->type == BandType::Detail;
    }
    QVERIFY(printed > 0);
    const auto texts = layout.pageTexts(pages - 1);
    // The last page carries the last row, plate 京A(10000 + 99999).
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const auto& t) { return t.second == QStringLiteral("京A109999"); }));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
