"""Reads the first sheet of an .xls file with xlrd (an independent reader) and prints it as JSON.

Output: {"log": xlrd's warnings, "rows": [[cell, ...], ...]}, a cell being
{"type": "empty"|"blank"|"text"|"number"|"date"|"bool"|"other", "value": ..., "format": code,
 "shown": text}. "value" is the text, the number, or for dates "YYYY-MM-DD HH:MM:SS" as xlrd reads
it; "shown" is the cell as a spreadsheet shows it, rendered here from the value and the number
format code (the plain codes a grid export writes: digits, decimals, thousands, quoted text, and
dates from years to milliseconds).
"""
import datetime
import decimal
import io
import json
import re
import sys

import xlrd


def literal_runs(code):
    """Splits a format code into ("lit", text) and ("pat", text) pieces."""
    pieces, i = [], 0
    while i < len(code):
        c = code[i]
        if c == '"':
            end = code.index('"', i + 1)
            pieces.append(("lit", code[i + 1:end]))
            i = end + 1
        elif c == "\\":
            pieces.append(("lit", code[i + 1]))
            i += 2
        else:
            pieces.append(("pat", c))
            i += 1
    return pieces


def render_number(value, code):
    if code == "General":
        return "%.10g" % value if value != int(value) else str(int(value))
    pieces = literal_runs(code)
    pattern = "".join(t for k, t in pieces if k == "pat" and t in "0#,.")
    first = next(i for i, (k, t) in enumerate(pieces) if k == "pat" and t in "0#")
    last = max(i for i, (k, t) in enumerate(pieces) if k == "pat" and t in "0#")
    prefix = "".join(t for k, t in pieces[:first])
    suffix = "".join(t for k, t in pieces[last + 1:])
    int_part, _, frac_part = pattern.partition(".")
    decimals = len(frac_part)
    rounded = decimal.Decimal(repr(abs(value))).quantize(decimal.Decimal(1).scaleb(-decimals),
                                                          rounding=decimal.ROUND_HALF_UP)
    whole, _, frac = ("%f" % rounded if decimals == 0 else str(rounded)).partition(".")
    whole = whole.split(".")[0]
    min_int = int_part.count("0")
    if whole == "0" and min_int == 0:
        whole = ""
    whole = whole.rjust(min_int, "0")
    if "," in int_part:
        whole = "{:,}".format(int(whole)) if whole else ""
    text = whole + ("." + frac[:decimals] if decimals else "")
    sign = "-" if value < 0 and any(ch in "123456789" for ch in text) else ""
    return sign + prefix + text + suffix


DATE_TOKENS = re.compile(r"yyyy|yy|mmmm|mmm|mm|m|dddd|ddd|dd|d|hh|h|ss|s|000|AM/PM|am/pm")


def date_parts(code):
    """The pieces of a date code: ("lit", text) and ("tok", token)."""
    parts = []
    for kind, text in literal_runs(code):
        if kind == "pat" and parts and parts[-1][0] == "pat":
            parts[-1] = ("pat", parts[-1][1] + text)
        else:
            parts.append((kind, text))
    out = []
    for kind, text in parts:
        if kind == "lit":
            out.append(("lit", text))
            continue
        pos = 0
        for m in DATE_TOKENS.finditer(text):
            if m.start() > pos:
                out.append(("lit", text[pos:m.start()]))
            out.append(("tok", m.group()))
            pos = m.end()
        if pos < len(text):
            out.append(("lit", text[pos:]))
    return out


def render_date(serial, code, datemode):
    moment = xlrd.xldate_as_datetime(serial, datemode)
    moment += datetime.timedelta(microseconds=500)  # float noise of the serial: to the millisecond
    moment -= datetime.timedelta(microseconds=moment.microsecond % 1000)
    parts = date_parts(code)
    toks = [t for k, t in parts if k == "tok"]
    twelve = "AM/PM" in toks or "am/pm" in toks
    hour = (moment.hour % 12 or 12) if twelve else moment.hour
    values = {
        "yyyy": "%04d" % moment.year, "yy": "%02d" % (moment.year % 100),
        "mmmm": moment.strftime("%B"), "mmm": moment.strftime("%b"),
        "mm": "%02d" % moment.month, "m": str(moment.month),
        "dddd": moment.strftime("%A"), "ddd": moment.strftime("%a"),
        "dd": "%02d" % moment.day, "d": str(moment.day),
        "hh": "%02d" % hour, "h": str(hour),
        "ss": "%02d" % moment.second, "s": str(moment.second),
        "000": "%03d" % (moment.microsecond // 1000),
        "AM/PM": "AM" if moment.hour < 12 else "PM", "am/pm": "am" if moment.hour < 12 else "pm",
    }
    result, index = [], 0
    for kind, text in parts:
        if kind == "lit":
            result.append(text)
            continue
        before = toks[index - 1] if index > 0 else ""
        after = toks[index + 1] if index + 1 < len(toks) else ""
        index += 1
        if text in ("m", "mm") and (before.startswith("h") or after.startswith("s")):
            result.append("%02d" % moment.minute if text == "mm" else str(moment.minute))  # minutes
        else:
            result.append(values[text])
    return "".join(result)


def cell_json(book, sheet, r, c):
    cell = sheet.cell(r, c)
    code = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
    out = {"format": code}
    if cell.ctype == xlrd.XL_CELL_EMPTY:
        out.update(type="empty", value=None, shown="")
    elif cell.ctype == xlrd.XL_CELL_BLANK:
        out.update(type="blank", value=None, shown="")
    elif cell.ctype == xlrd.XL_CELL_TEXT:
        out.update(type="text", value=cell.value, shown=cell.value)
    elif cell.ctype == xlrd.XL_CELL_NUMBER:
        out.update(type="number", value=cell.value, shown=render_number(cell.value, code))
    elif cell.ctype == xlrd.XL_CELL_DATE:
        out.update(type="date", value="%04d-%02d-%02d %02d:%02d:%02d" % xlrd.xldate_as_tuple(cell.value, book.datemode),
                   shown=render_date(cell.value, code, book.datemode))
    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
        out.update(type="bool", value=bool(cell.value), shown="TRUE" if cell.value else "FALSE")
    else:
        out.update(type="other", value=None, shown="")
    return out


def main():
    log = io.StringIO()
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=log)
    sheet = book.sheet_by_index(0)
    rows = [[cell_json(book, sheet, r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
    json.dump({"log": log.getvalue(), "rows": rows}, sys.stdout, ensure_ascii=False)


main()
