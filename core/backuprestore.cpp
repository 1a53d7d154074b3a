// The main window's "数据备份" and "数据恢复": the database server writes the whole database to a
// backup file and puts a backup file back in its place, through T-SQL sent over the program's
// connection. After a restore the program always ends and the user starts it again.
#include "mainwindow.h"

#include "core/application.h"
#include "core/dmengine.h"
#include "platform/text/error.h"
#include "platform/ui/clock.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using tarvo::ui::FileDialog;
using tarvo::ui::MessageBox;

namespace {

// Folder both dialogs open in: the base row "18", or, when that is empty, the user's home folder
// (which then stays for the rest of the run).
QString backupFolder() {
    if (BackupFolder.trimmed().isEmpty())
        BackupFolder = QDir::homePath();
    return BackupFolder.trimmed();
}

// The connection string with the first occurrence of the database name, in any case, replaced.
QString masterConnectionString(const QString& connectionString, const QString& database) {
    QString s = connectionString;
    const qsizetype at = database.isEmpty() ? -1 : s.indexOf(database, 0, Qt::CaseInsensitive);
    if (at >= 0)
        s.replace(at, database.size(), QStringLiteral("master"));
    return s;
}

QString restoreBatch(const QString& db, const QString& file) {
    return QStringList{
        QStringLiteral(" ALTER DATABASE ") + db + QStringLiteral(" SET OFFLINE WITH ROLLBACK IMMEDIATE"),
        QStringLiteral(" if @@error<>0 begin select id=-1  end "),
        QStringLiteral(" RESTORE DATABASE ") + db + QStringLiteral(" FROM DISK=") + file +
            QStringLiteral(" WITH REPLACE"),
        QStringLiteral(" if @@error<>0 begin select id=-1  end "),
        QStringLiteral(" ALTER DATABASE ") + db + QStringLiteral(" SET ONLINE WITH ROLLBACK IMMEDIATE"),
        QStringLiteral(" if @@error<>0 begin select id=-1  end "),
        QStringLiteral(" select id=0 "),
    }
        .join(QStringLiteral("\r\n"));
}

} // namespace

void TfrmMain::dxBarButton18Click() {
    try {
        const QString suggested =
            QStringLiteral("Korm_CLGL_BK") + tarvo::ui::Clock::now().toString(QStringLiteral("yyyyMMddhhmm"));
        const QString file = FileDialog::getSaveFileName(this, QStringLiteral("数据备份"),
                                                         QDir(backupFolder()).filePath(suggested));
        if (file.isEmpty())
            return;
        if (QFileInfo::exists(file.trimmed()) &&
            MessageBox::question(this, QStringLiteral("文件已存在,请确认是否覆盖")) != MessageBox::Yes)
            return;
        ADOQuery1->close();
        tarvo::core::EngineDoor::bind(*ADOQuery1, nullptr);
        ADOQuery1->setSql(QStringLiteral("Backup database ") + DatabaseName.trimmed() +
                          QStringLiteral(" to disk=") + QuotedStr(file.trimmed()) +
                          QStringLiteral(" with init"));
        try {
            ADOQuery1->open();
            ADOQuery1->close();
        } catch (const tarvo::Error& e) {
            qWarning("Backup failed: %s", qPrintable(e.message()));
            MessageBox::information(this, QStringLiteral("数据备份失败!"));
            return;
        }
        MessageBox::information(this, QStringLiteral("数据备份成功!"));
    } catch (...) {
        MessageBox::information(this, QStringLiteral("其它错误!"));
    }
}

void TfrmMain::dxBarButton19Click() {
    try {
        const QString file = FileDialog::getOpenFileName(this, QStringLiteral("数据恢复"), backupFolder());
        if (file.isEmpty())
            return;
        if (!QFileInfo::exists(file.trimmed())) {
            MessageBox::information(this, QStringLiteral("对不起,文件不存在,不能恢复!"));
            return;
        }
        TADOConnection master;
        master.ConnectionString = masterConnectionString(DM->ConnectionString(), DatabaseName.trimmed());
        // The program's own connection must not hold the database while it goes offline; it is
        // never opened again.
        DM->CloseConnection();
        try {
            master.Open();
        } catch (const std::exception&) {
            MessageBox::information(this, QStringLiteral("打开Master表失败!"));
            return;
        }
        ADOQuery1->close();
        tarvo::core::EngineDoor::bind(*ADOQuery1, master.connection());
        ADOQuery1->setSql(restoreBatch(DatabaseName.trimmed(), QuotedStr(file.trimmed())));
        try {
            ADOQuery1->open();
            const bool restored =
                !ADOQuery1->eof() && ADOQuery1->fieldText(QStringLiteral("id")).toInt() == 0;
            MessageBox::information(this, restored ? QStringLiteral("数据恢复成功,请重新运行程序!")
                                                   : QStringLiteral("数据恢复失败!"));
        } catch (const tarvo::Error& e) {
            MessageBox::plain(this, e.message());
        }
        ADOQuery1->close();
        tarvo::core::EngineDoor::bind(*ADOQuery1, nullptr);
        TerminateApplication();
    } catch (...) {
        tarvo::core::EngineDoor::bind(*ADOQuery1, nullptr);
        MessageBox::information(this, QStringLiteral("其它错误,请重新运行程序!"));
        TerminateApplication();
    }
}
