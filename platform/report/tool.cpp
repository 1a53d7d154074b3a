// tarvo-report: prints the archive sheet and the register lists of a database to PDF without a
// window, or opens the preview or the designer on them. Templates come from rpt/ beside this
// program (or --rpt); the database from the folder of --dir (its Sys.dll and data/), as Tarvo
// would open it.
//
//   tarvo-report archive  <carno|--first> <out.pdf> [--photo FILE.jpg] [--dir FOLDER] [--rpt FOLDER]
//   tarvo-report list     <wh|pd|sg|bx|ns> <out.pdf> [--dir FOLDER] [--rpt FOLDER]
//   tarvo-report preview  <archive|wh|pd|sg|bx|ns> [--dir FOLDER] [--rpt FOLDER]
//   tarvo-report design   <archive|wh|pd|sg|bx|ns> [--dir FOLDER] [--rpt FOLDER]
//   tarvo-report shots    <picture folder> [--dir FOLDER] [--rpt FOLDER]
//
// --photo stores the picture as the vehicle's photo first (as the archive card's 车辆图片 does).
// Exit codes: 0 done, 1 usage, 2 failed (message on stderr).

#include "core/dm.h"
#include "platform/report/designer.h"
#include "platform/report/designercanvas.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"
#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "platform/ui/testmode.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// Ties a list key given on the command line to its template file under the rpt folder and to the
// SQL whose rows that template prints.
struct RegisterList {
    const char* key;
    const char* file;
    const char* statement; // the list's base statement and ORDER BY
};
// prepare searches these in order and the first matching key wins; the keys are exactly the ones
// the usage text offers for list, preview and design.
const RegisterList kLists[] = {
    {"wh", "carwh.frf",
     "select a.*,b.dwname,b.dano,b.yyno,b.cz,b.htele from tblcar_wh a inner join tblcar b on a.carno=b.carno "
     "where 1=1 order by a.lrdt desc"},
    {"pd", "carpd.frf",
     "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz from tblcar_pd a inner join tblcar b on a.carno=b.carno "
     "where 1=1 order by a.lrdt desc"},
    {"sg", "carsg.frf",
     "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_sg a inner join tblcar b on "
     "a.carno=b.carno "
     "where 1=1 order by a.lrdt desc"},
    {"bx", "carbx.frf",
     "select a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where 1=1 order by lrdt DESC"},
    {"ns", "carns.frf",
     "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where 1=1 order by lrdt DESC"},
};

// Prints the accepted command forms to stderr and returns 1, the usage exit code, so callers can
// write return usage().
int usage() {
    std::fprintf(
        stderr,
        "usage:\n"
        "  tarvo-report archive <carno|--first> <out.pdf> [--photo FILE.jpg] [--dir FOLDER] [--rpt FOLDER]\n"
        "  tarvo-report list <wh|pd|sg|bx|ns> <out.pdf> [--dir FOLDER] [--rpt FOLDER]\n"
        "  tarvo-report preview|design <archive|wh|pd|sg|bx|ns> [--dir FOLDER] [--rpt FOLDER]\n"
        "  tarvo-report shots <picture folder> [--dir FOLDER] [--rpt FOLDER]\n");
    return 1;
}

// Sets the program folder first, because ProgramFile resolves Sys.dll against it. Any status other
// than Ok from reading Sys.dll throws, giving exit code 2 before a connection is tried; otherwise
// the file's server, database name and password open the connection.
void connect(const QString& dir) {
    SetProgramDir(dir);
    tarvo::SysParams params;
    if (tarvo::ReadSysParams(ProgramFile(QStringLiteral("Sys.dll")), params) != tarvo::ParamFileStatus::Ok)
        throw tarvo::Error(QStringLiteral("no usable Sys.dll in %1").arg(dir));
    DM->OpenConnection(params.dbServer, params.dbName, params.pwd);
}

// The rows and the report of a subject ("archive" or a list key).
struct Subject {
    // The rows the report prints: tblcar rows for the archive sheet, or the rows of a register
    // list's statement.
    Query rows;
    // Handed to archiveReport beside rows; nothing in this file opens it, and list reports do not
    // take it.
    Query photo;
    // Built by archiveReport or registerListReport; calling prepare again on the same Subject
    // replaces it.
    std::unique_ptr<tarvo::report::Report> report;
};

// Fills s for one subject and throws tarvo::Error when it cannot. For "archive", an empty carno
// selects every vehicle, and a given carno is passed through QuotedStr; rows come newest lrdt
// first. An archive with no rows is an error, while a list only needs its query to open, so an
// empty list still prints.
void prepare(Subject& s, const QString& what, const QString& carno, const QString& rpt) {
    if (what == u"archive") {
        const QString where =
            carno.isEmpty() ? QStringLiteral("1=1") : QStringLiteral("carno=") + QuotedStr(carno);
        DM->OpenQuery(QStringLiteral("select * from tblcar where %1 order by lrdt desc").arg(where), s.rows);
        if (s.rows.isEmpty())
            throw tarvo::Error(QStringLiteral("no archive %1").arg(carno));
        // The archive sheet always uses car.frf from the rpt folder.
        s.report = tarvo::report::archiveReport(rpt + QStringLiteral("/car.frf"), s.rows, s.photo);
        return;
    }
    for (const RegisterList& list : kLists) {
        if (what == QLatin1String(list.key)) {
            DM->OpenQuery(QString::fromUtf8(list.statement), s.rows);
            if (!s.rows.isOpen())
                throw tarvo::Error(QStringLiteral("the list's statement failed"));
            // List templates sit in the same folder under their own file names, so "wh" reads
            // rpt/carwh.frf.
            s.report = tarvo::report::registerListReport(rpt + u'/' + QLatin1String(list.file), s.rows);
            return;
        }
    }
    throw tarvo::Error(QStringLiteral("unknown report %1").arg(what));
}

// Sends the whole file as the img parameter of provcarimg_add together with carno; an unreadable
// file throws before the database is touched.
void storePhoto(const QString& carno, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw tarvo::Error(QStringLiteral("cannot read %1").arg(file));
    DM->CallProcedure(QStringLiteral("provcarimg_add"),
                      {{QStringLiteral("carno"), carno}, {QStringLiteral("img"), f.readAll()}});
}

// Shows w, then runs the event loop ten times for at most 50 ms each so the window is laid out and
// painted before the grab. A failed save throws; each written path is printed on stdout.
void grab(QWidget& w, const QString& path) {
    w.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!w.grab().save(path))
        throw tarvo::Error(QStringLiteral("cannot write %1").arg(path));
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // Removes "name value" from args and returns the value, so only positional arguments remain
    // for the size checks below. A missing flag, or one with nothing after it, leaves args
    // unchanged and yields fallback.
    auto option = [&](const QString& name, const QString& fallback) {
        const int i = int(args.indexOf(name));
        if (i < 0 || i + 1 >= args.size())
            return fallback;
        const QString v = args.at(i + 1);
        args.remove(i, 2);
        return v;
    };
    const QString exeDir = QCoreApplication::applicationDirPath();
    // Options are taken out before the count check, so "list wh out.pdf --dir D" leaves three
    // arguments.
    const QString dir = option(QStringLiteral("--dir"), exeDir);
    const QString rpt = option(QStringLiteral("--rpt"), exeDir + QStringLiteral("/rpt"));
    const QString photo = option(QStringLiteral("--photo"), {});
    // No command can match fewer than two positional arguments.
    if (args.size() < 2)
        return usage();
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(10);
    QApplication::setFont(font);
    TDM dm;
    try {
        connect(dir);
        const QString command = args.at(0);
        Subject s;
        if (command == u"archive" && args.size() == 3) {
            // --first becomes an empty carno, which prepare reads as every vehicle, newest first.
            const QString carno = args.at(1) == u"--first" ? QString() : args.at(1);
            prepare(s, QStringLiteral("archive"), carno, rpt);
            if (!photo.isEmpty()) {
                // The photo is stored for the carno of the current row (the newest one for
                // --first). prepare then runs again, so the report is rebuilt from rows read after
                // the store.
                storePhoto(s.rows.fieldText(QStringLiteral("carno"), true), photo);
                prepare(s, QStringLiteral("archive"), carno, rpt);
            }
            s.report->check();
            tarvo::report::writePdf(*s.report, args.at(2));
        } else if (command == u"list" && args.size() == 3) {
            // An empty carno is passed because only the archive reads it.
            prepare(s, args.at(1), {}, rpt);
            s.report->check();
            tarvo::report::writePdf(*s.report, args.at(2));
        } else if ((command == u"preview" || command == u"design") && args.size() == 2) {
            // Test mode is switched off before the preview or designer window is made.
            tarvo::ui::setTestMode(false);
            prepare(s, args.at(1), {}, rpt);
            if (command == u"preview") {
                s.report->check();
                tarvo::report::showPreview(nullptr, *s.report);
            } else {
                tarvo::report::showDesigner(nullptr, *s.report);
            }
        } else if (command == u"shots" && args.size() == 2) {
            tarvo::ui::setTestMode(false);
            // mkpath creates the picture folder and any missing parents; its result is not
            // checked, so a folder that cannot be made shows up as grab's write error.
            QDir().mkpath(args.at(1));
            const QDir out(args.at(1));
            prepare(s, QStringLiteral("archive"), {}, rpt);
            // Four shots are taken: the archive and the wh list, each in a preview and in a
            // designer window. s and list are declared before the windows built on their reports.
            tarvo::report::PreviewWindow archive(*s.report);
            archive.resize(1280, 900);
            grab(archive, out.filePath(QStringLiteral("preview-archive.png")));
            Subject list;
            prepare(list, QStringLiteral("wh"), {}, rpt);
            tarvo::report::PreviewWindow preview(*list.report);
            preview.resize(1280, 800);
            grab(preview, out.filePath(QStringLiteral("preview-list.png")));
            tarvo::report::DesignerWindow designer(*s.report);
            designer.resize(1360, 760);
            grab(designer, out.filePath(QStringLiteral("designer-archive.png")));
            tarvo::report::DesignerWindow listDesigner(*list.report);
            listDesigner.resize(1360, 760);
            listDesigner.canvas()->select(2, 9); // a field of the detail band, with its properties
            grab(listDesigner, out.filePath(QStringLiteral("designer-list.png")));
        } else {
            return usage();
        }
    } catch (const tarvo::Error& e) {
        std::fprintf(stderr, "tarvo-report: %s\n", qPrintable(e.message()));
        return 2;
    }
    return 0;
}
