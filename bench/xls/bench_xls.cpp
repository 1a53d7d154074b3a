// Speed and memory of the .xls writer on a grid-sized export: 65,536 records x 36 columns,
// half text (Chinese and plate numbers, partly repeated) and half numbers. Optionally compares
// with LibreOffice converting the same data from CSV, when soffice is installed: the writer in
// process, and the whole `tarvo-db sql --xls` command exporting 65,536 archives of the demo fleet
// against the whole soffice process converting the same rows from CSV (interleaved, medians).
//
// Usage: bench_xls [--rows N] [--dir FOLDER] [--rounds N (3)] [--no-soffice]

#include "bench/common/commands.h"
#include "bench/common/memory.h"
#include "platform/text/error.h"
#include "platform/xls/xlswriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <vector>

using tarvo::xls::Cell;

using tarvo::bench::resetPeak;
using tarvo::bench::statusKiB;

namespace {

// Even columns hold text and odd columns numbers, so each row stores 18 of each.
constexpr int Columns = 36;

// The grid's data, held once, as a grid would hold it; cells are handed out without copying.
class BenchRows : public tarvo::xls::RowSource {
public:
    // Builds every cell up front: for each even column c, c % 6 picks a plate (0), a unit name
    // with r % 50 (2) or a vehicle kind (4), and the number for column c + 1 is stored at the same
    // index.
    explicit BenchRows(int rows)
        : m_rows(rows) {
        static const QStringList units = {QStringLiteral("市运输公司第一车队"), QStringLiteral("城建集团"),
                                          QStringLiteral("长途客运站"), QStringLiteral("公交公司三分公司"),
                                          QStringLiteral("物流有限责任公司")};
        static const QStringList kinds = {QStringLiteral("大型客车"), QStringLiteral("重型货车"),
                                          QStringLiteral("轻型厢式货车"), QStringLiteral("小型轿车")};
        for (int c = 0; c < Columns; ++c)
            m_header << QStringLiteral("字段%1").arg(c + 1);
        // Each row adds 18 texts and 18 numbers, so both vectors are sized once.
        m_text.reserve(size_t(rows) * Columns / 2);
        m_numbers.reserve(size_t(rows) * Columns / 2);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < Columns; c += 2) {
                switch (c % 6) {
                case 0:
                    // The plate number is r * 7 + c padded to six digits, e.g. row 2, column 0
                    // gives 苏A000014.
                    m_text.push_back(QStringLiteral("苏A%1").arg(r * 7 + c, 6, 10, QLatin1Char('0')));
                    break;
                case 2:
                    m_text.push_back(units.at((r + c) % units.size()) + QString::number(r % 50));
                    break;
                default:
                    m_text.push_back(kinds.at((r / 3 + c) % kinds.size()));
                }
                // Columns with c % 4 == 0 give r * 31 % 100000, the others (r % 997) * 1.25 + c /
                // 100, e.g. row 3, column 2 gives 3.77 for column 3.
                m_numbers.push_back(c % 4 == 0 ? double(r * 31 % 100000) : (r % 997) * 1.25 + c / 100.0);
            }
        }
    }
    QStringList header() const override { return m_header; }
    int rowCount() const override { return m_rows; }
    Cell cell(int row, int column) const override {
        // A text and its following number share an index: row 1, column 5 maps to 1 * 18 + 2 = 20
        // in m_numbers, and column 4 to the same index in m_text.
        const size_t at = size_t(row) * (Columns / 2) + size_t(column / 2);
        return column % 2 == 0 ? Cell::text(m_text[at]) : Cell::number(m_numbers[at]);
    }

    // Writes the same cells as CSV, header first, numbers with 15 significant digits; text is
    // written without quoting.
    void writeCsv(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw tarvo::Error(file.errorString());
        QTextStream out(&file);
        out << m_header.join(',') << '\n';
        for (int r = 0; r < m_rows; ++r) {
            for (int c = 0; c < Columns; ++c) {
                const Cell v = cell(r, c);
                out << (c ? "," : "")
                    << (v.kind() == Cell::Kind::Text ? v.textValue()
                                                     : QString::number(v.numberValue(), 'g', 15));
            }
            out << '\n';
        }
    }

private:
    int m_rows;
    QStringList m_header;
    std::vector<QString> m_text;
    std::vector<double> m_numbers;
};

struct Run {
    double seconds;
    qint64 peakKiB; // resident memory added during the write
};

Run timeWrite(const BenchRows& rows, const QString& path) {
    // With the peak reset, the baseline is the new high-water mark; otherwise the current resident
    // size, so the result is how far the peak rose above the state before the write.
    const bool reset = resetPeak();
    const qint64 before = statusKiB(reset ? "VmHWM:" : "VmRSS:");
    QElapsedTimer timer;
    timer.start();
    tarvo::xls::saveWorkbook(path, rows);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // VmHWM is the process's peak resident size in /proc status, read after the write.
    return {seconds, statusKiB("VmHWM:") - before};
}

// Times the whole soffice process; a process that does not finish or exits non-zero gives -1.
// waitForFinished(-1) waits with no time limit.
double timeSoffice(const QString& soffice, const QString& csv, const QString& dir) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1"),
                            QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                            dir, csv});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// The same soffice arguments as timeSoffice's.
QStringList sofficeArguments(const QString& csv, const QString& dir) {
    return {QStringLiteral("--headless"),
            QStringLiteral("--infilter=CSV:44,34,76,1"),
            QStringLiteral("--convert-to"),
            QStringLiteral("xls"),
            QStringLiteral("--outdir"),
            dir,
            csv};
}

// tarvo-db sql --xls of 65,536 archives against soffice converting the same rows from CSV, both
// whole processes, round by round. False when tarvo-db is less than 10x faster.
bool wholeCommands(const QString& soffice, const QString& dir, int rounds) {
    using namespace tarvo::bench;
    const QString statement = QStringLiteral("select top 65536 * from tblcar order by lrdt desc");
    const QString folder = demoProgramFolder(sharedFleetFolder(), 100000);
    const QString dirOption = QStringLiteral("--dir=") + folder;
    const QString csv = dir + QStringLiteral("/archives.csv");
    // Run once before the timed rounds so archives.csv exists for soffice to convert.
    timeCommand({QStringLiteral("tarvo-db sql --csv"),
                 tarvoDbProgram(),
                 {QStringLiteral("sql"), dirOption, QStringLiteral("--csv"), statement},
                 csv,
                 {}});
    // An untimed first start of soffice, kept out of the interleaved rounds.
    timeCommand({QStringLiteral("soffice (first start)"), soffice, sofficeArguments(csv, dir), {}, {}});
    const QList<Command> commands = {
        {QStringLiteral("tarvo-db sql --xls"),
         tarvoDbProgram(),
         {QStringLiteral("sql"), dirOption, QStringLiteral("--xls"),
          dir + QStringLiteral("/archives-tarvo.xls"), statement},
         {},
         {}},
        {QStringLiteral("soffice --convert-to xls"), soffice, sofficeArguments(csv, dir), {}, {}},
    };
    // The timings come back per command in the list's order: runs[0] for tarvo-db, runs[1] for
    // soffice.
    const QList<QList<double>> runs = interleave(commands, rounds);
    const double ours = median(runs[0]);
    const double theirs = median(runs[1]);
    std::printf("whole commands, 65,536 archives of the demo fleet (medians of %d interleaved rounds):\n",
                rounds);
    std::printf("  tarvo-db sql --xls: %.2f s\n  soffice --convert-to xls from CSV: %.2f s\n", ours, theirs);
    std::printf("  tarvo-db is %.1f x faster (target >= 10)\n", theirs / ours);
    // E.g. 0.8 s against 9 s is 11.25x and meets the target.
    return theirs / ours >= 10.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rows = 65536;
    int rounds = 3;
    QString dir = QDir::tempPath() + QStringLiteral("/tarvo-bench-xls");
    // Each option takes the next argument as its value; --rows is taken as given, --rounds raised
    // to at least 1.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
    }
    const bool withSoffice = !args.contains(QStringLiteral("--no-soffice"));
    QDir().mkpath(dir);

    try {
        const BenchRows data(rows);
        const QString xls = dir + QStringLiteral("/bench.xls");
        // The memory figure comes from the first write only; the two further writes can only lower
        // the recorded time.
        Run best = timeWrite(data, xls);
        const qint64 peakKiB = best.peakKiB; // the first run: nothing reserved by earlier runs
        for (int i = 0; i < 2; ++i)
            best.seconds = std::min(best.seconds, timeWrite(data, xls).seconds);
        const qint64 fileBytes = QFileInfo(xls).size();

        std::printf("xls: %d rows x %d columns -> %s\n", rows, Columns, qPrintable(xls));
        std::printf("  write time (best of 3): %.3f s, %.0f rows/s\n", best.seconds, rows / best.seconds);
        std::printf("  file size: %.1f MB\n", fileBytes / 1e6);
        // KiB times 1024 gives bytes, e.g. 30,000 KiB added for a 15 MB file is 30,720,000 /
        // 15,000,000 ≈ 2.05x.
        std::printf("  peak memory added by the write: %.1f MB = %.2f x file size (target < 3)\n",
                    peakKiB * 1024 / 1e6, double(peakKiB) * 1024 / double(fileBytes));

        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // With --no-soffice the run ends after the writer's own figures with exit code 0.
        if (!withSoffice) {
            return 0;
        }
        if (soffice.isEmpty()) {
            std::printf("  soffice not installed (scripts/install-bench-deps): no comparison\n");
            return 0;
        }
        const QString csv = dir + QStringLiteral("/bench-csv.csv");
        data.writeCsv(csv);
        const double sofficeSeconds = timeSoffice(soffice, csv, dir);
        // timeSoffice's -1 means the conversion failed.
        if (sofficeSeconds < 0) {
            std::printf("  soffice failed to convert %s\n", qPrintable(csv));
            return 1;
        }
        std::printf("  soffice --convert-to xls from CSV: %.2f s; writer is %.1f x faster (target >= 10)\n",
                    sofficeSeconds, sofficeSeconds / best.seconds);
        // The whole-command comparison decides the exit code when soffice is present.
        if (!wholeCommands(soffice, dir, rounds))
            return 1;
    } catch (const tarvo::Error& e) {
        std::fprintf(stderr, "bench_xls: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
