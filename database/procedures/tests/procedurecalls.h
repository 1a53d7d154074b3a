/*
 * Turns the screens' argument strings into the named values that callProcedure takes, and builds
 * one complete archive save that the procedure tests run as is or vary.
 */
#pragma once
// Arguments of procedure calls as the screens send them, for the procedure tests.

#include "database/engine/connection.h"

#include <QStringList>

namespace tarvo::db::testing {

// "name=value" pairs; the value NULL is a null.
inline QList<NamedValue> named(const QStringList& pairs) {
    QList<NamedValue> out;
    for (const QString& pair : pairs) {
        // Splits at the first '=', so a value may itself hold '='. With no '=', indexOf gives -1,
        // and left(-1) and mid(0) both return the whole string.
        const qsizetype eq = pair.indexOf(u'=');
        const QString value = pair.mid(eq + 1);
        // Only the exact text NULL becomes a null Value; "@wlcc=" gives an empty string.
        out.append({pair.left(eq), value == u"NULL" ? Value() : Value(value)});
    }
    return out;
}

// bs 1 adds an archive and bs 0 changes the one with autoid. The due dates here (whdt 2024-06-01,
// hddt 07-01, jqxdt 08-01, nsdt 09-01, syxdt and cyxdt null) are what the reminder tests count on.
inline QStringList archive(const QString& bs, const QString& autoid, const QString& dano,
                           const QString& carno) {
    return {
        "@bs=" + bs,        "@dano=" + dano,    "@carno=" + carno, "@dwname=顺达运输", "@address=北京",
        "@tele=010-1",      "@yyno=YY1",        "@cxcp=远航",      "@dtcc=2020-01-01", "@dtyx=2020-02-01",
        "@lc=1234.567",     "@dw=NULL",         "@fullzl=0",       "@nullzl=0",        "@wlcc=",
        "@qdfs=4×2",        "@rylb=柴油",       "@edgl=200kW",     "@dpno=L1",         "@fdjno=F1",
        "@fdjxh=WP10",      "@ys=白色",         "@bglyh=0",        "@whdt=2024-06-01", "@hddt=2024-07-01",
        "@info=",           "@opertor=管理员",  "@syxno=",         "@syxje=0",         "@syxgs=",
        "@syxdt=NULL",      "@jqxno=JQ1",       "@jqxje=950",      "@jqxgs=安泰",      "@jqxdt=2024-08-01",
        "@cyxno=",          "@cyxje=0",         "@cyxgs=",         "@cyxdt=NULL",      "@xczno=XS1",
        "@hgzno=HG1",       "@nsdt=2024-09-01", "@ccs=480",        "@cz=王伟",         "@htele=13800000001",
        "@autoid=" + autoid};
}

} // namespace tarvo::db::testing
