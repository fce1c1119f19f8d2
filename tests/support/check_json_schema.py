#!/usr/bin/env python3
"""Holds tollvane-cli's JSON output against its schema (JSON Schema 2020-12).

    check_json_schema.py SCHEMA document|lines < OUTPUT

document: OUTPUT is one document (--json). lines: each line of OUTPUT but
the last is an entry, the last the closing object (--json-lines). Prints
each violation and exits 1; 0 when the output keeps the contract.
"""
import json
import sys

import jsonschema


def main():
    schema_path, form = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    text = sys.stdin.buffer.read().decode("utf-8")

    def validator(definition):
        part = dict(schema)
        part["$ref"] = "#/$defs/" + definition
        return jsonschema.Draft202012Validator(part)

    if form == "document":
        checks = [(validator("document"), text)]
    else:
        lines = text.split("\n")
        if lines[-1] != "":
            print("the output does not end in a line end")
            return 1
        lines = lines[:-1]
        if not lines:
            print("no closing line")
            return 1
        entry = validator("entry")
        checks = [(entry, line) for line in lines[:-1]]
        checks.append((validator("lines_end"), lines[-1]))
    failed = False
    for checker, part in checks:
        try:
            value = json.loads(part)
        except ValueError as e:
            print("not JSON (%s): %s" % (e, part[:200]))
            failed = True
            continue
        for error in checker.iter_errors(value):
            print("%s: %s" % ("/".join(str(p) for p in error.absolute_path), error.message))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
