# Splits a file into lines the way the file cache should: "\n", "\r\n" and a
# lone "\r" end a line, "\r\n" keeps its "\r". Prints each line in hex, then
# whether the last line lacks a terminator, for each file named.
import re
import sys

for name in sys.argv[1:]:
    data = open(name, "rb").read()
    start = 0
    for m in re.finditer(rb"\r\n|\n|\r", data):
        print(data[start:m.end() - 1].hex())
        start = m.end()
    if start < len(data):
        print(data[start:].hex())
    print("missing" if start < len(data) or not data else "terminated")
