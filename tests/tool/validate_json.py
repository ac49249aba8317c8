"""Checks that standard input holds exactly one JSON document, without
repeated keys, that the schema validates. Exits with 0 when it does;
otherwise prints why and exits with 1. Used by the tool's tests.

usage: validate_json.py SCHEMA_FILE
"""
import json
import sys

import jsonschema


def no_repeated_keys(pairs):
    keys = [key for key, _ in pairs]
    repeated = sorted({key for key in keys if keys.count(key) > 1})
    if repeated:
        raise ValueError("repeated keys: " + ", ".join(repeated))
    return dict(pairs)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    try:
        document = json.loads(sys.stdin.buffer.read().decode("utf-8"),
                              object_pairs_hook=no_repeated_keys)
    except (UnicodeDecodeError, ValueError) as e:
        print(f"not JSON: {e}")
        return 1
    errors = list(jsonschema.Draft7Validator(schema).iter_errors(document))
    for error in errors:
        where = "/".join(str(p) for p in error.absolute_path) or "(top)"
        print(f"{where}: {error.message}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
