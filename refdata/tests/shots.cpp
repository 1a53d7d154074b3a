// Pictures of the reference-data screens over a demo database, for looking at them under Xvfb:
//   cmake --build <dir> --target refdata-shots
//   xvfb-run -s "-screen 0 1366x768x24" <dir>/refdata/tests/refdata-shots <output folder>
#include "core/screen/testkit/testkit.h"
#include "refdata/dictionary.h"
#include "refdata/grefer.h"
#include "refdata/ownerunit.h"
#include "refdata/password.h"
#include "refdata/unit.h"
#include "refdata/unitfilter.h"
#include "refdata/user.h"

#include "platform/ui/testmode.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <cstdio>

namespace {

// The output folder, set in main before the first picture is taken.
QString g_out;

// Shows the widget, lets pending events run, grabs it into <name>.png in g_out and hides it again,
// so the screens are shown one at a time.
void shoot(QWidget& w, const QString& name) {
    w.show();
    // Several rounds of event processing let layouts settle and let work started by the show
    // event, such as loading rows and pictures, finish before the grab.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString file = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    // A failed save is only reported on stderr, and the remaining screens are still taken.
    if (!w.grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    w.hide();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The folder given as the first argument, or the current folder, made absolute so the final
    // message names it fully.
    g_out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    QDir().mkpath(g_out);
    tarvo::ui::setTestMode(true);

    // A non-zero count also loads the demo fleet, so the car picker below has rows to list.
    TestProgram program(40);
    QDir(program.folder()).mkpath(QStringLiteral("image"));
    // The banner and tool-strip pictures are copied into the program folder's image folder, where
    // loadPictures reads them when a screen is shown.
    for (const char* picture : {"top.jpg", "tool.bmp"})
        QFile::copy(QStringLiteral(TARVO_PICTURES) + QLatin1Char('/') + QLatin1String(picture),
                    program.folder() + QStringLiteral("/image/") + QLatin1String(picture));
    // Three accounts with empty passwords; lis is stored with bUsed 0, so the users screen shows a
    // disabled account too.
    TestProgram::exec(
        "INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES "
        "('zhangs','张三','ZS','',1,0),('lis','李四','LS','',0,0),('wangw','王五','WW','',1,0)");
    // These are set before TfrmPassword is built, because its constructor puts CurrentUserName
    // into its label.
    CurrentUserCode = QStringLiteral("zhangs");
    CurrentUserName = QStringLiteral("张三");

    TFmdatabase dictionary;
    // The third top-level node is made current so the dictionary picture shows a selected
    // category.
    dictionary.LeftTree->setCurrentItem(dictionary.LeftTree->topLevelItem(2));
    shoot(dictionary, QStringLiteral("dictionary"));
    TFrBaseDataAdd entry;
    entry.setWindowTitle(QStringLiteral("类别修改"));
    entry.EZDLB->setText(QStringLiteral("维修类别"));
    entry.EZDName->setText(QStringLiteral("二级维护"));
    shoot(entry, QStringLiteral("dictionary-entry"));

    TfrmUnit units;
    shoot(units, QStringLiteral("units"));
    TfrmBaseFilter filter(QStringLiteral("往来单位"));
    shoot(filter, QStringLiteral("units-filter"));

    TfrmGRefer picker;
    // The picker's table, fields and captions are set before shoot shows it, since they decide
    // what it lists.
    picker.TableName = QStringLiteral("tblCar");
    picker.CodeField = QStringLiteral("dano");
    picker.NameField = QStringLiteral("carno");
    picker.CodeCaption = QStringLiteral("编号");
    picker.NameCaption = QStringLiteral("车牌号");
    shoot(picker, QStringLiteral("generic-picker"));

    TFmdwname owners;
    shoot(owners, QStringLiteral("owner-unit-picker"));

    TfrmUser users;
    shoot(users, QStringLiteral("users"));
    TfrmPassword password;
    shoot(password, QStringLiteral("password"));
    std::printf("pictures in %s\n", qPrintable(g_out));
    return 0;
}
