"""The schemas are strict enough to catch a renamed key: every JSON answer
that a tool case expects validates against its subcommand's schema, and the
same answer with one key renamed (at the top, or in the first element of a
listing) does not. The same holds of every fault a case expects on standard
error under --json (fault.schema.json).

usage: schema_test.py CASES_DIR SCHEMA_DIR
"""
import json
import pathlib
import sys

import jsonschema

cases, schemas = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
failures = checked = 0


def first_object(document):
    if isinstance(document, list):
        return document[0] if document and isinstance(document[0], dict) else None
    return document


for case in sorted(p for p in cases.glob("*/*") if (p / "cmd").is_file()):
    args = (case / "cmd").read_bytes().decode("utf-8", "replace").splitlines()
    stdout = case / "stdout"
    named = case / "schema"  # a JSON answer without --json names its schema
    if ("--json" not in args and not named.is_file()) or not stdout.is_file() \
            or stdout.stat().st_size == 0:
        continue
    if named.is_file():
        subcommand = named.read_text().strip().removesuffix(".schema.json")
    else:
        subcommand = next((a for a in args if (schemas / f"{a}.schema.json").is_file()), None)
    if subcommand is None and ("--version" in args or "-V" in args):
        subcommand = "version"
    if subcommand is None:
        print(f"FAIL {case}: no schema")
        failures += 1
        continue
    text = stdout.read_text(encoding="utf-8").replace("@DATA@", "/data")
    text = text.replace("@FIXTURES@", "/fixtures")
    status = case / "status"
    if status.is_file() and status.read_text().strip() == "1":
        try:
            json.loads(text)
        except json.JSONDecodeError:
            continue  # a listing that a fault cut short: no answer to validate
    document = json.loads(text)
    validator = jsonschema.Draft7Validator(json.loads((schemas / f"{subcommand}.schema.json").read_text()))
    checked += 1
    if not validator.is_valid(document):
        print(f"FAIL {case}: the expected answer does not validate")
        failures += 1
    target = first_object(document)
    if target:
        key = next(iter(target))
        target[key + "_renamed"] = target.pop(key)
        if validator.is_valid(document):
            print(f"FAIL {case}: validates with {key!r} renamed")
            failures += 1

fault_schema = jsonschema.Draft7Validator(json.loads((schemas / "fault.schema.json").read_text()))
for case in sorted(p for p in cases.glob("*/*") if (p / "cmd").is_file()):
    stderr = case / "stderr"
    if "--json" not in (case / "cmd").read_text(errors="replace").splitlines() \
            or not stderr.is_file():
        continue
    for line in stderr.read_text(encoding="utf-8").splitlines():
        if not line.startswith("{"):
            continue
        # @ANY@ stands inside strings only, so the line parses as it is.
        fault = json.loads(line)
        checked += 1
        if not fault_schema.is_valid(fault):
            print(f"FAIL {case}: the expected fault does not validate")
            failures += 1
        for key in list(fault):
            renamed = dict(fault)
            renamed[key + "_renamed"] = renamed.pop(key)
            if fault_schema.is_valid(renamed):
                print(f"FAIL {case}: the fault validates with {key!r} renamed")
                failures += 1

print(f"{checked} answers checked, {failures} failures")
sys.exit(1 if failures or not checked else 0)
