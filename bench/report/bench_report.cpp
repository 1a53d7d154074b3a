// bench_report: the maintenance list (rpt/carwh.frf) over 2,000 and 20,000 rows written to PDF:
// time, rows per second, pages, file size and the peak memory the write adds (VmHWM, reset before
// each write; the rows are made before; a first small write loads fonts and the PDF engine). Then the print
// preview of the 20,000-row list: time to its first page and time until every page is known.
//
//   build/bench/report/bench_report [--rows N] [--dir FOLDER]
//
// Target: the 20,000-row write adds at most 1.3x the peak memory of the 2,000-row write. Exit 1
// when missed.

#include "bench/common/memory.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/widgets/memorydataset.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace tarvo;

using tarvo::bench::resetPeak;
using tarvo::bench::statusKiB;

namespace {

// Rows shaped like the maintenance list's query: Chinese texts, dates, numbers.
std::unique_ptr<widgets::MemoryDataSet> maintenanceRows(int count) {
    const QStringList units = {"天津顺达运输有限公司", "北京长运客运公司", "石家庄宏远物流",
                               "太原金路汽车运输"};
    const QStringList work = {"发动机、底盘、电气系统检查调整", "更换机油及滤清器",
                              "制动系统检修，更换制动片", "轮胎换位，四轮定位"};
    auto rows = std::make_unique<widgets::MemoryDataSet>();
    rows->setFields({{"carno"},
                     {"dano"},
                     {"dwname"},
                     {"cz"},
                     {"htele"},
                     {"yyno"},
                     {"hgzno"},
                     {"whdt", QMetaType::QDateTime},
                     {"lb"},
                     {"nr"},
                     {"lc", QMetaType::Double},
                     {"pj"},
                     {"wxdw"},
                     {"jydw"},
                     {"info"},
                     {"lrdt", QMetaType::QDateTime},
                     {"opertor"}});
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        rows->appendRow({QStringLiteral("京A·%1").arg(i % 100000, 5, 10, QLatin1Char('0')),
                         QStringLiteral("DA%1").arg(i, 6, 10, QLatin1Char('0')), units.at(i % units.size()),
                         QStringLiteral("王建华"), QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                         QStringLiteral("YY%1").arg(i * 7, 8, 10, QLatin1Char('0')),
                         QStringLiteral("WH%1").arg(i * 13, 9, 10, QLatin1Char('0')), start.addDays(i % 700),
                         QStringLiteral("二级维护"), work.at(i % work.size()), 10000.0 + i * 17,
                         QStringLiteral("机油滤清器、空气滤清器"), QStringLiteral("太原恒通汽车修理厂"),
                         QStringLiteral("北京机动车质量检验站"), i % 5 ? QString() : QStringLiteral("复检"),
                         start.addDays(i % 700 + 1), QStringLiteral("系统管理员")});
    }
    rows->endAppend();
    rows->setCurrentRow(0);
    return rows;
}

struct Run {
    double seconds = 0;
    double cpu = 0; // processor seconds (the machine may be shared)
    qint64 peakKiB = 0;
    int pages = 0;
    qint64 bytes = 0;
};

Run writeList(const report::Template& t, int count, const QString& path) {
    auto rows = maintenanceRows(count);
    report::Report r(t, QStringLiteral("carwh.frf"));
    r.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    Run best;
    for (int round = 0; round < 3; ++round) {
        const bool reset = resetPeak();
        const qint64 before = statusKiB(reset ? "VmHWM:" : "VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpuStart = std::clock();
        report::writePdf(r, path);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        if (round == 0 || cpu < best.cpu)
            best.cpu = cpu;
        const qint64 peak = statusKiB("VmHWM:") - before;
        if (round == 0 || seconds < best.seconds)
            best.seconds = seconds;
        best.peakKiB = round == 0 ? peak : std::max(best.peakKiB, peak);
    }
    report::Layout layout(r);
    best.pages = layout.pageCount();
    best.bytes = QFileInfo(path).size();
    return best;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int large = 20000;
    QString dir = QDir::temp().filePath(QStringLiteral("tarvo-bench-report"));
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--rows")
            large = args.at(i + 1).toInt();
        else if (args.at(i) == u"--dir")
            dir = args.at(i + 1);
    }
    QDir().mkpath(dir);
    const report::Template t = report::Template::load(QStringLiteral(TARVO_RPT_DIR "/carwh.frf"));
    const int small = large / 10;

    // A first small write loads the fonts and the PDF engine, so that neither measurement counts them.
    writeList(t, 50, QDir(dir).filePath(QStringLiteral("warm.pdf")));
    const Run a = writeList(t, small, QDir(dir).filePath(QStringLiteral("small.pdf")));
    const Run b = writeList(t, large, QDir(dir).filePath(QStringLiteral("large.pdf")));
    for (const auto& [rows, run] : {std::pair{small, a}, std::pair{large, b}}) {
        std::printf(
            "%6d rows: %6.2f s (%6.0f rows/s), processor %6.2f s (%6.0f rows/s), %5d pages, %5.1f MB PDF, "
            "peak memory added %5.1f MB\n",
            rows, run.seconds, rows / run.seconds, run.cpu, rows / run.cpu, run.pages, run.bytes / 1e6,
            run.peakKiB / 1024.0);
    }
    const double ratio = double(b.peakKiB) / std::max<qint64>(1, a.peakKiB);
    std::printf("peak memory ratio %d/%d rows: %.2fx (target <= 1.3x)\n", large, small, ratio);

    // The preview of the large list: first page on screen, then every page counted.
    auto rows = maintenanceRows(large);
    report::Report r(t, QStringLiteral("carwh.frf"));
    r.setDataSource(QStringLiteral("frDBDataSet1"), rows.get());
    QElapsedTimer timer;
    timer.start();
    report::PreviewWindow preview(r);
    preview.resize(1280, 800);
    preview.show();
    preview.grab(); // paints the first page
    const double first = timer.nsecsElapsed() / 1e6;
    const int pagesAtFirst = preview.knownPages();
    while (!preview.layoutComplete())
        QCoreApplication::processEvents();
    const double all = timer.nsecsElapsed() / 1e6;
    std::printf(
        "preview of %d rows: first page shown after %.0f ms (%d page laid out), all %d pages known after "
        "%.0f ms\n",
        large, first, pagesAtFirst, preview.knownPages(), all);
    return ratio <= 1.3 ? 0 : 1;
}
