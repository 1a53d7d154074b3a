#pragma once
// The data module: the one database connection of the program and the shared services every
// screen uses. Screens talk to the database only through this header (never through
// database/engine), sending the system's T-SQL texts word for word.
//
//   Query q;                                   // a list screen's query
//   DM->OpenQuery("select * from tblbase  where info=" + QuotedStr(code), q);
//   if (q.isOpen()) ... q.fieldByName("dataname") ...
//   DM->ExecuteSql("prTdatabase_del " + QuotedStr(id));   // throws tarvo::Error on failure
//
// Errors of the database travel as tarvo::Error (platform/text/error.h).

#include "platform/widgets/dataset.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;

namespace tarvo::db {
class Connection;
class ResultSet;
} // namespace tarvo::db
namespace tarvo::widgets {
class DataGrid;
class TabWorkspace;
} // namespace tarvo::widgets
namespace tarvo::core {
struct EngineDoor; // core/dmengine.h: the engine behind DM, for core only
} // namespace tarvo::core

// ---------------------------------------------------------------------------------------------
// Application-wide values. Empty until set; cleared when the data module is destroyed.

extern QString ProgramVersion;  // product version; set by the data module's creation step
extern QString DatabaseName;    // DBName of the parameter file as read (untrimmed); set by CheckConnect
extern QString CurrentUserCode; // trimmed cUCode of the logged-in user; set by the login
extern QString CurrentUserName; // trimmed cUName; stored as operator (opertor) in every record
extern QString BackupFolder;    // cName of the first tBase row of category "18"; set by the login

// Program folder: the folder of the running executable ("image/", "rpt/", "data/", the INI files
// and Sys.dll live there). Tests point it elsewhere with SetProgramDir or the environment variable
// TARVO_PROGRAM_DIR. The returned path never ends in '/'.
QString ProgramDir();
void SetProgramDir(const QString& dir); // empty: back to the executable's folder / TARVO_PROGRAM_DIR
// ProgramDir() + "/" + relative, e.g. ProgramFile("image/top.jpg").
QString ProgramFile(const QString& relative);

// Typed text reaches a statement only through these three (never by pasting it beside a quote):
// A text as an SQL literal: enclosed in single quotes, every single quote inside doubled.
// QuotedStr("O'Neil") == "'O''Neil'".
QString QuotedStr(const QString& text);
// A LIKE pattern matching the text anywhere: QuotedLike("O'N") == "'%O''N%'". "%" and "_" typed
// by the user stay wildcards, as the lists have always let them.
QString QuotedLike(const QString& text);
// A date as the statements compare it: QuotedDate(QDate(2024, 3, 1)) == "'2024-03-01'".
// A null date gives "NULL".
QString QuotedDate(const QDate& date);

// ---------------------------------------------------------------------------------------------
// Query: a data set over the rows of one statement ("query" objects of the screens).
// A grid shows it and follows its current row. open() runs the SQL text on DM's connection and
// holds all returned rows; close() drops them.

class Query : public tarvo::widgets::DataSet {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    // SQL text (several lines allowed) and positional parameters (":Name", "@P1" or "?" in
    // order of appearance). setSql clears the parameters; neither reopens the query.
    QString sql() const;
    void setSql(const QString& sql);
    void clearSql();
    QVariantList parameters() const;
    void setParameters(const QVariantList& values);

    // Runs the SQL text and holds its rows; the first row becomes current (none when empty).
    // Throws tarvo::Error (no data module, failing statement); the query is then closed.
    void open();
    void close();
    // Runs the same SQL again and keeps the current row index where possible (clamped).
    void requery();

    // Row cursor in the manner of the screens' loops:  for (q.first(); !q.eof(); q.next()) ...
    void first();
    void next();
    bool eof() const; // true when closed, empty, or moved past the last row

    // Current-row field as text (trimmed when asked); empty for null, no row or unknown field.
    QString fieldText(const QString& name, bool trimmed = false) const;

    // DataSet
    bool isOpen() const override;
    int rowCount() const override;
    int fieldCount() const override;
    QString fieldName(int field) const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int field) const override;
    // Date-times as their stored text "yyyy-MM-dd hh:mm:ss.zzz", which orders as the dates do.
    QVariant sortValue(int row, int field) const override;
    double number(int row, int field) const override;
    // A cell as text without making a QVariant: texts and date-times as stored (a date-time reads
    // "yyyy-MM-dd HH:mm:ss.zzz"), numbers as value().toString(), NULL and bad cells empty.
    QString text(int row, int field) const;

private:
    friend class TDM;
    friend struct tarvo::core::EngineDoor;
    void loadRows(const tarvo::db::ResultSet& rows); // opens the query on rows already fetched
    struct Impl;
    std::unique_ptr<Impl> d;
};

// ---------------------------------------------------------------------------------------------
// TDM: the data module. Exactly one instance, DM, created first at start and destroyed last.

class TDM : public QObject {
    Q_OBJECT
public:
    // The first data module created becomes DM (and stops being DM when destroyed). Creating it
    // prepares the database layer of the process (stored procedures, restore checks).
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override; // clears the application-wide values

    // Creation step: when "data/binn/Quillet" exists in the program folder, sets ProgramVersion
    // and, when no process "Quillet" runs, starts it through the desktop seam (working folder
    // data/binn) and sleeps 5000 ms through the clock seam. Without the starter: nothing at all.
    void DataModuleCreate();

    // Opens adoCon with the three parameters of the parameter file. Builds ConnectionString()
    // first (server and database trimmed, password as given); throws tarvo::Error on failure.
    void OpenConnection(const QString& server, const QString& database, const QString& password);
    // "Provider=SQLOLEDB.1;Password=...;Persist Security Info=True;User ID=sa;Initial Catalog=...;
    // Data Source=..." as built by the last OpenConnection (empty before).
    QString ConnectionString() const;
    // Closes adoCon (the restore does, before it takes the database offline).
    void CloseConnection();

    // Binds q to adoCon, closes it, replaces its SQL and opens it. Errors are swallowed: the
    // query is then left closed; callers test q.isOpen().
    void OpenQuery(const QString& sql, Query& q);

    // Runs sql with the first count texts of params as positional text parameters and returns
    // the field of the first row: a null QVariant when there is no row, the text "0" on any error.
    QVariant OpenParamQuery(const QString& sql, int count, const QStringList& params, const QString& field);

    // Executes a statement or a procedure call text that returns no rows. Errors are thrown
    // (tarvo::Error) to the caller. Optional positional parameters (":CodeVAR" ... in order).
    void ExecuteSql(const QString& sql, const QVariantList& params = {});

    // Transactions on adoCon: BeginTrans, then CommitTrans or RollbackTrans. Throw tarvo::Error.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // A transaction that rolls back unless committed, whatever way its scope is left:
    //   auto t = DM->transaction();           // BeginTrans
    //   DM->ExecuteSql(...); DM->ExecuteSql(...);
    //   t.commit();                           // CommitTrans; without it: RollbackTrans
    class Transaction {
    public:
        ~Transaction();
        void commit(); // throws tarvo::Error; the transaction is then rolled back
        Transaction(Transaction&& other) noexcept;
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        Transaction& operator=(Transaction&&) = delete;

    private:
        friend class TDM;
        explicit Transaction(TDM* dm);
        TDM* m_dm;
    };
    [[nodiscard]] Transaction transaction(); // throws tarvo::Error when none can begin

    // Calls a stored procedure with named parameters ("@carno" or "carno"); returns its return
    // value. When rows is given, the procedure's result set is loaded into it (open).
    // Throws tarvo::Error.
    int CallProcedure(const QString& name, const QList<QPair<QString, QVariant>>& params,
                      Query* rows = nullptr);

    // Fills a drop-down list. kind 0: "SELECT cname FROM TUNIT WHERE 1=1 " + extra + " order by clb";
    // kind 1: "select dataname from tblbase where 1=1 " + extra. Only when rows come back: items
    // replaced by the trimmed values in order and the edit text cleared. Otherwise untouched.
    // extra is e.g. " and clb='03'" or " and info='PDDJ'".
    void FillComboFromTable(QComboBox* combo, const QString& extra, int kind);

    // Exports all rows of the grid's current view (visible columns in the order shown, captions as
    // headings, cells as the grid shows them: see core/gridexport.h) to an .xls file chosen
    // through the file-dialog seam (starting in <program folder>/Excel).
    // Messages: "对不起，没有可导出的数据！", replace question, "导出成功！". A file that cannot be
    // written throws tarvo::Error to the caller (no success message then).
    void ExportGridToExcel(tarvo::widgets::DataGrid* grid);

    // Pinyin initials of GB2312 text (first-level characters give a capital; other bytes as they are).
    QString GetPinyinInitials(const QString& text) const;

    // Opens a screen as a tab of the workspace. When a tab whose trimmed caption equals the trimmed
    // caption exists, activates it and returns nullptr (factory not called). Otherwise calls the
    // factory once, adds a tab captioned caption (untrimmed) holding the screen, activates and
    // shows it, and returns the screen. The screen is destroyed with its tab.
    using ScreenFactory = std::function<QWidget*()>;
    QWidget* ShowInTab(const QString& caption, const ScreenFactory& factory,
                       tarvo::widgets::TabWorkspace* workspace);

    // Password encoding: decimal digits, not reversible. Encrypt(text, key) with any 16-bit key;
    // EncodePassword(text) uses the program's fixed password key (login and user accounts).
    QString Encrypt(const QString& text, quint16 key) const;
    QString EncodePassword(const QString& text) const;

    // Every statement text sent through adoCon (and through any TADOConnection) since the last
    // clear, in order (tests read it).
    QStringList statementLog() const;
    void clearStatementLog();

private:
    friend class TADOConnection;
    friend struct tarvo::core::EngineDoor;
    // A restore by another program replaced the database under adoCon: the user is told to start
    // the program again, and it ends as after its own restore.
    void DatabaseRestored();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The data module of the program (null before creation and after destruction).
extern TDM* DM;

// A connection of its own beside adoCon (the restore's temporary connection to "master"), opened
// from a connection string of the form TDM::ConnectionString() builds. Queries bind to
// connection(). Its statements go to DM's statement log. Closed when destroyed.
class TADOConnection {
public:
    TADOConnection();
    ~TADOConnection();
    TADOConnection(const TADOConnection&) = delete;
    TADOConnection& operator=(const TADOConnection&) = delete;

    QString ConnectionString;
    // Opens the connection. Throws tarvo::Error (a string not of that form, a refused login, ...).
    void Open();
    void Close();
    bool Connected() const;
    tarvo::db::Connection* connection() const;

private:
    std::unique_ptr<tarvo::db::Connection> m_connection;
    int m_listener = 0;
};

// Whether a database name can enter statements and file names: a plain identifier (letters,
// digits, "_", not starting with a digit). DatabaseNameMessage is what the user is told otherwise.
bool IsPlainDatabaseName(const QString& name);
QString DatabaseNameMessage(const QString& name);

// ---------------------------------------------------------------------------------------------
// Services of the data module's unit. All of them use DM's connection.

// "正常" when "SELECT 1 FROM " + table + " WHERE " + field + "=" + QuotedStr(value) (all three
// trimmed) returns no row; otherwise the reason to show: "该数据在 <table> 表中已被使用,不能删除!",
// "打开<table>表失败!" when the query fails, "其它错误" for anything else.
QString CheckInUse(const QString& table, const QString& field, const QString& value);

// Whether the user holds the action right: enabled administrator, a right granted to the user
// (tURAuth iFlag 1) or to one of the user's roles (iFlag 2). Any failure: false, no message.
// Callers pass CurrentUserCode.
bool HasRight(const QString& userCode, const QString& actionCode);

// Enables the standard tool buttons of a maintenance screen by object name: ToolButton1 ("放弃")
// and ToolButton2 ("保存") when editing; ToolButton4/5/6/8 and, when present, 9 and 10 when
// browsing. Works for any QObject with an "enabled" property (buttons, actions).
void SetToolButtons(QWidget* screen, bool browsing);

// Runs prefix + value + suffix and returns whether more than limit rows came back. The value is
// typed text: it goes inside the quotes that end the prefix and begin the suffix, its own single
// quotes doubled ("...where cName='" + value + "' and ..."); a prefix or suffix without those
// quotes is refused. Any error: true (a failed duplicate check refuses).
bool RecordCountExceeds(const QString& prefix, const QString& value, const QString& suffix, int limit);
