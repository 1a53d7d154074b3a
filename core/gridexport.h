#pragma once
// A grid's current view as the spreadsheet writer reads it: what the user sees, cell for cell.
//
// - Columns: the visible ones, in the order displayed; their captions head the sheet.
// - Rows: every row of the view, in the order shown (sorted when the user sorted).
// - Dates: date cells with the column's display format as number format, cut to the precision the
//   format shows ("yyyy-MM-dd": the day alone), so 23:59:59.999 never rolls over to the next day.
// - Numbers: number cells with the column's display format as number format ("0.00": 1.5 shows
//   1.50 and stays 1.5); formats with optional decimals ("0.##") name the decimals of each value.
// - Tick columns: the texts "是" and "否" (null: "否"), as viewText gives them.
// - Everything else: the text the grid shows.

#include "platform/xls/xlswriter.h"

#include <QString>

namespace tarvo::widgets {
class DataGrid;
}

namespace tarvo {

class GridRowSource : public xls::RowSource {
public:
    explicit GridRowSource(const widgets::DataGrid& grid);
    QStringList header() const override;
    int rowCount() const override;
    xls::Cell cell(int row, int column) const override;

private:
    // What one sheet column takes from its grid column, worked out once per export.
    struct Column {
        int gridColumn;
        bool tickBox;
        QString dateFormat;        // Excel code of the grid's date format
        int dateUnit;              // milliseconds of the smallest unit the date format shows
        int minDecimals;           // decimals the number format always shows
        int maxDecimals;           // and at most
        QStringList numberFormats; // Excel codes for minDecimals..maxDecimals; none: "General"
    };
    const widgets::DataGrid& m_grid;
    QList<Column> m_columns;
};

} // namespace tarvo
