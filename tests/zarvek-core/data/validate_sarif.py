# Validates SARIF documents against the SARIF 2.1.0 JSON schema with Debian's python3-jsonschema.
# The schema file is the first argument; each line of standard input is one document; for each
# the answer is one line: "ok", or "invalid: " and the first problem.
import json
import sys

import jsonschema

with open(sys.argv[1], encoding="utf-8") as schema_file:
    validator = jsonschema.Draft4Validator(json.load(schema_file))
for line in sys.stdin:
    errors = sorted(validator.iter_errors(json.loads(line)), key=lambda error: list(error.absolute_path))
    print("ok" if not errors else "invalid: " + errors[0].message)
