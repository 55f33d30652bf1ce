#!/usr/bin/env python3
"""Checks JSON documents against a JSON Schema.

    check_json_schema.py [--lines | --csv] SCHEMA DOCUMENT...

The schema itself is checked against its meta-schema first. With --lines every line of a document is one
JSON document (JSON Lines); with --csv a document is RFC 4180 CSV whose header row names
the fields, and each record is checked as an object of texts. Exits 0 when every document
is valid, 1 after one line per error, 2 when a file cannot be read.
"""
import csv
import json
import sys

import jsonschema


def fail_to_read(path, error):
    print(f"{path}: {error}", file=sys.stderr)
    sys.exit(2)


def load(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError) as error:
        fail_to_read(path, error)


def json_lines(path):
    try:
        with open(path, encoding="utf-8") as file:
            text = file.read()
    except (OSError, ValueError) as error:
        fail_to_read(path, error)
    if text and not text.endswith("\n"):
        fail_to_read(path, "the last line has no line feed")
    documents = []
    for number, line in enumerate(text.splitlines(), start=1):
        try:
            documents.append((f":{number}", json.loads(line)))
        except ValueError as error:
            fail_to_read(f"{path}:{number}", error)
    return documents


def csv_records(path):
    try:
        with open(path, encoding="utf-8", newline="") as file:
            rows = list(csv.reader(file, strict=True))
    except (OSError, ValueError, csv.Error) as error:
        fail_to_read(path, error)
    if not rows:
        fail_to_read(path, "no header row")
    names = rows[0]
    records = []
    for number, row in enumerate(rows[1:], start=2):
        if len(row) != len(names):
            fail_to_read(f"{path}:{number}", f"{len(row)} fields under a header of {len(names)}")
        records.append((f":{number}", dict(zip(names, row))))
    return records


def main(argv):
    mode = argv[1] if len(argv) > 1 and argv[1] in ("--lines", "--csv") else None
    args = argv[2:] if mode else argv[1:]
    if len(args) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    schema = load(args[0])
    checker = jsonschema.validators.validator_for(schema)
    checker.check_schema(schema)
    validator = checker(schema)
    read = {None: lambda path: [("", load(path))], "--lines": json_lines, "--csv": csv_records}[mode]
    failed = False
    for path in args[1:]:
        for where, document in read(path):
            for error in sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path)):
                at = "/".join(str(part) for part in error.absolute_path)
                print(f"{path}{where}: /{at}: {error.message}")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
