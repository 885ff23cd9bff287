"""Reading UnicodeData.txt for the table generators."""


def unicode_data_rows(path):
    """Yields (first, last, fields) for each entry of UnicodeData.txt; a
    "<..., First>"/"<..., Last>" pair is one entry over its whole range,
    with the fields of its last line."""
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            cp = int(fields[0], 16)
            name = fields[1]
            if name.endswith(", First>"):
                first = cp
                continue
            lo = first if name.endswith(", Last>") else cp
            first = None
            yield lo, cp, fields


def property_rows(path):
    """Yields (first, last, value) for each line "SPAN ; VALUE" of a Unicode
    property file, comments and blank lines skipped; VALUE is the fields
    after the span, stripped and joined by ";"."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            fields = [s.strip() for s in line.split(";")]
            lo, _, hi = fields[0].partition("..")
            yield int(lo, 16), int(hi or lo, 16), ";".join(fields[1:])
