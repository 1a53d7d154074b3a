"""Dumps an .xls workbook as JSON, read with xlrd (an independent reader), for test_xls.

Output: {"log": xlrd's warnings, "sheets": [{"name", "rows": [[cell, ...], ...], "widths": [...]}],
"sst": {"records": [body sizes of SST and its CONTINUE records], "splits": strings split across
records}}. A cell is null (no cell), {"blank": true}, {"number": x}, {"text": s} or
{"date": "YYYY-MM-DD HH:MM:SS", "format": s}; a number cell whose format is not "General" also has
"format": s, a bold cell "bold": true, a cell whose font has a colour "colour": its palette index.
"""
import io
import json
import struct
import sys

import xlrd
from xlrd.compdoc import CompDoc


def cell_json(book, sheet, r, c):
    cell = sheet.cell(r, c)
    if cell.ctype == xlrd.XL_CELL_EMPTY:
        return None
    xf = book.xf_list[cell.xf_index]
    if cell.ctype == xlrd.XL_CELL_BLANK:
        out = {"blank": True}
    elif cell.ctype == xlrd.XL_CELL_NUMBER:
        out = {"number": cell.value}
        code = book.format_map[xf.format_key].format_str
        if code != "General":
            out["format"] = code
    elif cell.ctype == xlrd.XL_CELL_TEXT:
        out = {"text": cell.value}
    elif cell.ctype == xlrd.XL_CELL_DATE:
        out = {"date": "%04d-%02d-%02d %02d:%02d:%02d" % xlrd.xldate_as_tuple(cell.value, book.datemode),
               "format": book.format_map[xf.format_key].format_str}
    else:
        out = {"other": cell.ctype}
    font = book.font_list[xf.font_index]
    if font.bold:
        out["bold"] = True
    if font.colour_index != 0x7FFF:
        out["colour"] = font.colour_index
    return out


def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        yield rtype, stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rtype == 0x000A:  # EOF of the workbook globals
            return


def sst_layout(stream):
    """Sizes of the SST record and its CONTINUE records, and how many strings were split."""
    bodies = []
    for rtype, body in records(stream):
        if rtype == 0x00FC or (rtype == 0x003C and bodies):
            bodies.append(body)
        elif bodies:
            break
    if not bodies:
        return {"records": [], "splits": 0}
    unique = struct.unpack_from("<I", bodies[0], 4)[0]
    index, pos, splits = 0, 8, 0
    for _ in range(unique):
        if pos >= len(bodies[index]):
            index, pos = index + 1, 0
        count, flags = struct.unpack_from("<HB", bodies[index], pos)
        pos += 3
        while True:
            width = 2 if flags & 1 else 1
            take = min(count, (len(bodies[index]) - pos) // width)
            count -= take
            pos += take * width
            if count == 0:
                break
            splits += 1
            index, pos = index + 1, 1
            flags = bodies[index][0]
    return {"records": [len(b) for b in bodies], "splits": splits}


def main():
    path = sys.argv[1]
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log)
    sheets = []
    for sheet in book.sheets():
        sheets.append({
            "name": sheet.name,
            "rows": [[cell_json(book, sheet, r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)],
            "widths": [sheet.colinfo_map[c].width if c in sheet.colinfo_map else None for c in range(sheet.ncols)],
        })
    with open(path, "rb") as f:
        stream = CompDoc(f.read(), logfile=log).get_named_stream("Workbook")
    json.dump({"log": log.getvalue(), "sheets": sheets, "sst": sst_layout(stream)}, sys.stdout,
              ensure_ascii=False)


main()
