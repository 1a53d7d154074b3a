#include "testprogram.h"

#include "database/tool/dbtool.h"
#include "platform/text/error.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"

#include <QTest>
#include <QTextStream>

TestProgram::TestProgram(int demoVehicles) {
    QString out;
    QString err;
    QString in;
    QTextStream o(&out), e(&err), i(&in);
    const tarvo::dbtool::Streams streams{o, e, i};
    if (tarvo::dbtool::run({QStringLiteral("init"), QStringLiteral("--password"), QStringLiteral("sa-test")},
                           m_dir.path(), streams) != 0)
        qFatal("init failed: %s", qPrintable(err));
    if (demoVehicles > 0 && tarvo::dbtool::run({QStringLiteral("demo"), QStringLiteral("--vehicles"),
                                                QString::number(demoVehicles)},
                                               m_dir.path(), streams) != 0)
        qFatal("demo failed: %s", qPrintable(err));
    SetProgramDir(m_dir.path());
    m_dm = std::make_unique<TDM>();
    DM->OpenConnection(QStringLiteral("(local)"), QStringLiteral("CLGL"), QStringLiteral("sa-test"));
    tarvo::ui::MessageBox::clear();
    tarvo::ui::ModalRunner::clear();
    DM->clearStatementLog();
}

TestProgram::~TestProgram() {
    m_dm.reset();
    SetProgramDir(QString());
}

void TestProgram::exec(const QString& sql, const QVariantList& params) {
    try {
        DM->ExecuteSql(sql, params);
    } catch (const tarvo::Error& e) {
        QTest::qFail(
            qPrintable(QStringLiteral("statement failed: ") + sql + QStringLiteral(": ") + e.message()),
            __FILE__, __LINE__);
    }
}

QStringList TestProgram::rows(const QString& sql) {
    Query q;
    DM->OpenQuery(sql, q);
    if (!q.isOpen())
        return {QStringLiteral("<failed>")};
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList fields;
        for (int f = 0; f < q.fieldCount(); ++f)
            fields << q.value(r, f).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

QStringList loggedStartingWith(const QString& prefix) {
    QStringList out;
    for (const QString& sql : DM->statementLog())
        if (sql.startsWith(prefix))
            out << sql;
    return out;
}
