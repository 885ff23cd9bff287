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
