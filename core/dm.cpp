/*
 * TDM owns the program's single connection through its Impl and routes queries, parameter queries,
 * statements, stored-procedure calls and transactions to it. It appends every statement text the
 * connection reports to a log. The first TDM constructed becomes the global DM and installs the
 * database clock; its destructor undoes both and clears the application-wide strings.
 * TADOConnection opens a second connection by parsing a string of the shape OpenConnection builds,
 * and logs into DM while that module lives. Transaction rolls back unless commit succeeded. Free
 * helpers check database names.
 */
#include "dm.h"

#include "core/application.h"
#include "core/dmengine.h"
#include "database/engine/connection.h"
#include "database/procedures/procedures.h"
#include "gridexport.h"
#include "platform/text/error.h"
#include "platform/text/password.h"
#include "platform/text/pinyin.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runningprograms.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/tabworkspace.h"
#include "platform/xls/xlswriter.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include <utility>

// Set by the first TDM constructed and reset by its destructor; TADOConnection reads it once, when
// it is constructed.
TDM* DM = nullptr;

using tarvo::ui::MessageBox;

// qry1 is bound to adoCon at construction, and log receives every statement text adoCon reports.
struct TDM::Impl {
    tarvo::db::Connection adoCon;
    Query qry1; // scratch query of FillComboFromTable
    QString connectionString;
    QStringList log;
};

TDM::TDM(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>()) {
    tarvo::db::initialiseDatabaseLayer();
    tarvo::core::EngineDoor::bind(d->qry1, &d->adoCon);
    d->adoCon.subscribe([this](const QString& sql) { d->log.append(sql); });
    d->adoCon.setRestoredHandler([this] { DatabaseRestored(); });
    // Later modules still get their own connection and log, but neither the global nor the clock.
    if (!DM) {
        DM = this;
        // One clock for the program: getdate() and every time the database stamps read the
        // screens' clock, so a time set for a test is "now" on both sides.
        tarvo::db::clock::set([] { return tarvo::ui::Clock::now(); });
    }
}

// Only the module that is DM resets the global and the clock, but any destroyed module clears the
// application-wide strings.
TDM::~TDM() {
    if (DM == this) {
        DM = nullptr;
        tarvo::db::clock::set({});
    }
    ProgramVersion.clear();
    DatabaseName.clear();
    CurrentUserCode.clear();
    CurrentUserName.clear();
    BackupFolder.clear();
}

void TDM::DataModuleCreate() {
    const QString serviceFolder = ProgramFile(QStringLiteral("data/binn"));
    const QString starter = serviceFolder + QStringLiteral("/Quillet");
    if (!QFileInfo::exists(starter))
        return;
    ProgramVersion = QStringLiteral(TARVO_VERSION);
    bool running = false;
    try {
        running = tarvo::ui::RunningPrograms::isRunning(QStringLiteral("Quillet"));
    } catch (const tarvo::Error& e) {
        // After a failed check running stays false, so the starter is launched anyway.
        MessageBox::plain(nullptr, e.message()); // "Oops..." and the system's reason
    }
    if (!running) {
        tarvo::ui::Desktop::startProgram(starter, {}, serviceFolder);
        tarvo::ui::Clock::sleep(5000);
    }
}

// The friend struct's accessor is the only route from outside TDM to adoCon.
tarvo::db::Connection& tarvo::core::EngineDoor::adoCon(TDM& dm) {
    return dm.d->adoCon;
}

void TDM::OpenConnection(const QString& server, const QString& database, const QString& password) {
    const QString dbServer = server.trimmed();
    const QString dbName = database.trimmed();
    // Built before opening, so ConnectionString() reflects the attempt even when open throws.
    // Example: " srv ", "sales", "pw" gives "...Password=pw;...Initial Catalog=sales;Data
    // Source=srv".
    d->connectionString = QStringLiteral("Provider=SQLOLEDB.1;Password=") + password +
                          QStringLiteral(";Persist Security Info=True;User ID=sa;Initial Catalog=") + dbName +
                          QStringLiteral(";Data Source=") + dbServer;
    tarvo::db::ConnectionParams params;
    params.server = dbServer;
    params.database = dbName;
    params.password = password;
    params.dataDir = ProgramFile(QStringLiteral("data"));
    // Closing first lets a repeated call replace an open connection.
    d->adoCon.close();
    d->adoCon.open(params);
}

QString TDM::ConnectionString() const {
    return d->connectionString;
}

void TDM::CloseConnection() {
    d->adoCon.close();
}

void TDM::OpenQuery(const QString& sql, Query& q) {
    try {
        tarvo::core::EngineDoor::bind(q, &d->adoCon);
        // Any exception from these steps leaves q closed, which callers detect through isOpen().
        q.close();
        q.clearSql();
        q.setSql(sql);
        q.open();
    } catch (...) {
        q.close();
    }
}

// Example: count 2 with params {"a"} sends "a" and an empty text, since value() past the end gives
// an empty string. No rows with a known field returns a null QVariant. An unknown field throws, is
// caught, and returns "0" like any other error.
QVariant TDM::OpenParamQuery(const QString& sql, int count, const QStringList& params, const QString& field) {
    try {
        QList<tarvo::db::Value> values;
        for (int i = 0; i < count; ++i)
            values.append(tarvo::db::Value(params.value(i)));
        const tarvo::db::ResultSet rows = d->adoCon.query(sql, values);
        if (rows.rowCount() == 0) {
            if (rows.columnIndex(field) < 0)
                throw tarvo::Error(QStringLiteral("no such field"), sql);
            return {};
        }
        return rows.value(0, field).toVariant();
    } catch (...) {
        return QStringLiteral("0");
    }
}

static QList<tarvo::db::Value> toValues(const QVariantList& values) {
    QList<tarvo::db::Value> result;
    for (const QVariant& v : values)
        result.append(tarvo::db::Value::fromVariant(v));
    return result;
}

void TDM::ExecuteSql(const QString& sql, const QVariantList& params) {
    d->adoCon.execute(sql, toValues(params));
}

int TDM::CallProcedure(const QString& name, const QList<QPair<QString, QVariant>>& params, Query* rows) {
    QList<tarvo::db::NamedValue> named;
    for (const auto& [key, value] : params)
        named.append({key, tarvo::db::Value::fromVariant(value)});
    // With rows, the query gets the text "exec " + name, but loadRows fills it from this call's
    // result rather than running that text again.
    tarvo::db::ProcedureResult result = d->adoCon.callProcedure(name, named);
    if (rows) {
        tarvo::core::EngineDoor::bind(*rows, &d->adoCon);
        rows->setSql(QStringLiteral("exec ") + name);
        rows->loadRows(result.rows);
    }
    return result.returnValue;
}

void TDM::FillComboFromTable(QComboBox* combo, const QString& extra, int kind) {
    QString sql, field;
    // A kind other than 0 or 1 returns before any query runs.
    if (kind == 0) {
        sql = QStringLiteral("SELECT cname FROM TUNIT WHERE 1=1 ") + extra + QStringLiteral(" order by clb");
        field = QStringLiteral("cname");
    } else if (kind == 1) {
        sql = QStringLiteral("select dataname from tblbase where 1=1 ") + extra;
        field = QStringLiteral("dataname");
    } else {
        return;
    }
    OpenQuery(sql, d->qry1);
    // The query runs even when combo is null. A failed query or no rows leaves the combo's items
    // and text as they were.
    if (!combo || !d->qry1.isOpen() || d->qry1.rowCount() == 0)
        return;
    const int column = d->qry1.fieldIndex(field);
    combo->clear();
    for (int row = 0; row < d->qry1.rowCount(); ++row)
        combo->addItem(d->qry1.value(row, column).toString().trimmed());
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->clearEditText();
}

void TDM::ExportGridToExcel(tarvo::widgets::DataGrid* grid) {
    // With a null grid the notice has no parent window.
    QWidget* parent = grid ? grid->window() : nullptr;
    const auto notice = [parent](const QString& text) {
        MessageBox::show(parent, QStringLiteral("提示"), text, MessageBox::Question, MessageBox::Ok);
    };
    if (!grid || grid->viewRowCount() == 0) {
        notice(QStringLiteral("对不起，没有可导出的数据！"));
        return;
    }
    const QString folder = ProgramFile(QStringLiteral("Excel"));
    QDir().mkpath(folder);
    QString fileName = tarvo::ui::FileDialog::getSaveFileName(parent, QStringLiteral("导出到Excel文档"),
                                                              folder, QStringLiteral("Excel文档 (*.xls)"));
    if (fileName.isEmpty())
        return;
    // The check is case-sensitive, so "a.XLS" becomes "a.XLS.xls".
    if (!fileName.endsWith(QLatin1String(".xls"), Qt::CaseSensitive))
        fileName += QStringLiteral(".xls");
    // Asked only when the file exists; any answer but Yes cancels the export.
    if (QFileInfo::exists(fileName) &&
        MessageBox::show(parent, QStringLiteral("提示"),
                         QStringLiteral("对不起文件已存在，是否替换现有文件?"), MessageBox::Question,
                         MessageBox::Yes | MessageBox::No) != MessageBox::Yes)
        return;
    // Write errors propagate to the caller before the success notice.
    tarvo::xls::saveWorkbook(fileName, tarvo::GridRowSource(*grid));
    notice(QStringLiteral("导出成功！"));
}

QString TDM::GetPinyinInitials(const QString& text) const {
    return tarvo::GetPinyinInitials(text);
}

QWidget* TDM::ShowInTab(const QString& caption, const ScreenFactory& factory,
                        tarvo::widgets::TabWorkspace* workspace) {
    if (!workspace)
        return nullptr;
    const int existing = workspace->findCaption(caption);
    if (existing >= 0) {
        workspace->setCurrentIndex(existing);
        return nullptr;
    }
    // A factory returning null adds no tab.
    QWidget* screen = factory();
    if (!screen)
        return nullptr;
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Makes a screen built as a top-level window a child before it enters the page's layout.
    screen->setWindowFlags(Qt::Widget);
    layout->addWidget(screen);
    workspace->addPage(page, caption);
    screen->show();
    return screen;
}

QString TDM::Encrypt(const QString& text, quint16 key) const {
    return tarvo::Encrypt(text, key);
}
QString TDM::EncodePassword(const QString& text) const {
    return tarvo::EncryptPassword(text);
}

QStringList TDM::statementLog() const {
    return d->log;
}
void TDM::clearStatementLog() {
    d->log.clear();
}

// Reached through the restore handler installed in the constructor; the program terminates after
// the message is closed.
void TDM::DatabaseRestored() {
    MessageBox::information(nullptr, QStringLiteral("数据库已被恢复,请重新运行程序!"));
    TerminateApplication();
}

TADOConnection::TADOConnection()
    : m_connection(std::make_unique<tarvo::db::Connection>()) {
    // Subscribes only when a module exists now. The callback checks that DM is still that module,
    // so a destroyed or replaced module's log is never touched.
    if (DM) {
        TDM* dm = DM;
        m_listener = m_connection->subscribe([dm](const QString& sql) {
            if (DM == dm)
                dm->d->log.append(sql);
        });
    }
}

TADOConnection::~TADOConnection() = default;

void TADOConnection::Open() {
    static const QString prefix = QStringLiteral("Provider=SQLOLEDB.1;Password=");
    static const QString catalog = QStringLiteral(";Persist Security Info=True;User ID=sa;Initial Catalog=");
    static const QString source = QStringLiteral(";Data Source=");
    const QString& s = ConnectionString;
    // The catalog marker is searched only after the prefix, and the source marker only after the
    // catalog. Example: "...Password=pw;...Initial Catalog= sales ;Data Source=srv" gives password
    // "pw", database "sales", server "srv". The password is not trimmed.
    const qsizetype catalogAt = s.indexOf(catalog, prefix.size());
    const qsizetype sourceAt = catalogAt < 0 ? -1 : s.indexOf(source, catalogAt + catalog.size());
    if (!s.startsWith(prefix) || sourceAt < 0)
        throw tarvo::Error(QStringLiteral("连接字符串无效: %1").arg(s));
    tarvo::db::ConnectionParams params;
    params.password = s.mid(prefix.size(), catalogAt - prefix.size());
    params.database = s.mid(catalogAt + catalog.size(), sourceAt - catalogAt - catalog.size()).trimmed();
    params.server = s.mid(sourceAt + source.size()).trimmed();
    params.dataDir = ProgramFile(QStringLiteral("data"));
    m_connection->open(params);
}

void TADOConnection::Close() {
    m_connection->close();
}

bool TADOConnection::Connected() const {
    return m_connection->isOpen();
}

tarvo::db::Connection* TADOConnection::connection() const {
    return m_connection.get();
}

bool IsPlainDatabaseName(const QString& name) {
    return tarvo::db::isPlainDatabaseName(name.trimmed());
}

// Returns checkDatabaseName's error text, or an empty string when the name passes.
QString DatabaseNameMessage(const QString& name) {
    try {
        tarvo::db::checkDatabaseName(name);
    } catch (const tarvo::Error& e) {
        return e.message();
    }
    return {};
}

void TDM::BeginTrans() {
    d->adoCon.begin();
}
void TDM::CommitTrans() {
    d->adoCon.commit();
}
void TDM::RollbackTrans() {
    d->adoCon.rollback();
}

TDM::Transaction TDM::transaction() {
    // If BeginTrans throws, no Transaction exists, so nothing is rolled back.
    BeginTrans();
    return Transaction(this);
}

TDM::Transaction::Transaction(TDM* dm)
    : m_dm(dm) {}

TDM::Transaction::Transaction(Transaction&& other) noexcept
    : m_dm(std::exchange(other.m_dm, nullptr)) {}

TDM::Transaction::~Transaction() {
    if (!m_dm)
        return;
    try {
        // Only rollback errors derived from std::exception are logged here instead of being
        // thrown.
        m_dm->RollbackTrans();
    } catch (const std::exception& e) {
        qWarning("Rollback failed: %s", e.what()); // a lost connection has rolled back already
    }
}

void TDM::Transaction::commit() {
    if (!m_dm)
        throw tarvo::Error(QStringLiteral("事务已结束"), QString());
    // m_dm is cleared only after CommitTrans returns, so a failing commit leaves the destructor to
    // roll back. A second commit throws.
    m_dm->CommitTrans();
    m_dm = nullptr;
}
