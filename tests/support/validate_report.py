"""Validates JSON reports against a JSON schema, strictly: a duplicated key, NaN or
Infinity, or text that is not UTF-8 fails like a value the schema does not allow.

Usage: validate_report.py SCHEMA REPORT...   (exit 0: all valid; 1: the first fault on
stdout; 3: the jsonschema module is missing)"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("no jsonschema module")
    sys.exit(3)


def pairs(items):
    seen = {}
    for key, value in items:
        if key in seen:
            raise ValueError("duplicate key " + repr(key))
        seen[key] = value
    return seen


def constant(name):
    raise ValueError("not JSON: " + name)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    for path in sys.argv[2:]:
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", errors="strict")
            report = json.loads(text, object_pairs_hook=pairs, parse_constant=constant)
        except ValueError as e:
            print(path + ": " + str(e))
            return 1
        errors = sorted(validator.iter_errors(report), key=lambda e: list(e.path))
        if errors:
            e = errors[0]
            print(path + ": " + "/".join(str(p) for p in e.path) + ": " + e.message)
            return 1
    return 0


sys.exit(main())
