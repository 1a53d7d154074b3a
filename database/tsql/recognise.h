#pragma once
// Recognises the statement forms that are not plain SQL: procedure calls ("exec name args", a bare
// "name args", "exec sp_executesql N'..', N'@P1 int', 5"), BACKUP DATABASE, RESTORE DATABASE and
// the restore batch (ALTER .. OFFLINE / RESTORE .. WITH REPLACE / ALTER .. ONLINE / if @@error ..
// / select id=0), which is recognised whole.

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo::tsql {

struct CallArg {
    enum class Kind { Text, Number, Null, Default, Param };
    QString name; // "@name = value" form: the name without "@"; empty for a positional argument
    Kind kind = Kind::Null;
    QString value; // the text, the number as written, or the parameter name ("" for "?")
};

struct Recognised {
    enum class Kind {
        Sql,        // anything else: a plain statement for the engine
        Call,       // procedure call: name, args
        ExecuteSql, // sp_executesql: statement, declarations, args
        Backup,     // database, file, option (WITH INIT)
        Restore,    // database, file, option (WITH REPLACE)
        RestoreBatch
    };
    Kind kind = Kind::Sql;
    QString name; // procedure name
    QList<CallArg> args;
    QString statement;    // sp_executesql: the inner statement
    QString declarations; // sp_executesql: "@P1 int, @P2 varchar(20)"
    QString database;     // backup/restore
    QString file;         // backup/restore
    bool option = false;  // WITH INIT / WITH REPLACE given
};

// Throws tarvo::Error for a malformed call (e.g. an argument that is not a literal or parameter).
Recognised recognise(const QString& sql);

// "@P1 int, @P2 varchar(20)" -> {"P1", "P2"}. Throws tarvo::Error when malformed.
QStringList parseParamDeclarations(const QString& declarations);

} // namespace tarvo::tsql
