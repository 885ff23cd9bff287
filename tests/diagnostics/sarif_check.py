#!/usr/bin/python3
"""Checks a SARIF log: validates it against the SARIF 2.1.0 schema (Draft 4,
with format checks), then answers queries on it.

usage: sarif_check.py SCHEMA LOG [QUERY...]

The first output line is "valid" or the first schema error. Each query then
gets one line: PATH prints the value there as compact JSON, "keys:PATH" the
list of its keys in order; a missing value prints "<absent>". A PATH is
dot-separated keys and array indices ("runs.0.results.0.level"); "" is the
whole log.
"""
import collections
import json
import sys

import jsonschema


def lookup(doc, path):
    value = doc
    for part in path.split(".") if path else []:
        if isinstance(value, list):
            if not part.isdigit() or int(part) >= len(value):
                return None, False
            value = value[int(part)]
        elif isinstance(value, dict):
            if part not in value:
                return None, False
            value = value[part]
        else:
            return None, False
    return value, True


def main():
    schema_path, log_path, queries = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(log_path, encoding="utf-8") as f:
        text = f.read()
    try:
        # The whole text must be one document: nothing before or after it.
        doc = json.loads(text, object_pairs_hook=collections.OrderedDict)
    except ValueError as e:
        print("not one JSON document: %s" % e)
        return
    validator = jsonschema.Draft4Validator(
        schema, format_checker=jsonschema.FormatChecker())
    errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
    if errors:
        e = errors[0]
        print("invalid at %s: %s" % ("/".join(str(p) for p in e.path),
                                     e.message.replace("\n", " ")))
    else:
        print("valid")
    for q in queries:
        keys = q.startswith("keys:")
        value, found = lookup(doc, q[5:] if keys else q)
        if not found:
            print("<absent>")
        elif keys:
            print(json.dumps(list(value.keys()) if isinstance(value, dict) else None))
        else:
            print(json.dumps(value, ensure_ascii=False))


main()
