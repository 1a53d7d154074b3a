#pragma once
// Writing result sets as a text table or as CSV.

#include <QString>

class QTextStream;

namespace tarvo::db {
class ResultSet;
}

namespace tarvo::dbtool {

// Columns padded to the widest cell (Chinese characters count two columns), NULL shown as "NULL",
// then a line "(n 行)".
void writeTable(QTextStream& out, const db::ResultSet& rows);

// A header line and one line per row, fields separated by commas; fields holding a comma, a quote
// or a line break are quoted with inner quotes doubled; NULL is the empty field.
void writeCsv(QTextStream& out, const db::ResultSet& rows);

// Writes the rows as an .xls workbook (header row of column names); replaces the file only when
// the whole workbook is written. Throws tarvo::Error.
void writeXls(const QString& fileName, const db::ResultSet& rows);

// Number of terminal columns a text takes.
int displayWidth(const QString& text);

} // namespace tarvo::dbtool
