// The JSON contract of tollvane-cli: its output held against the schema that
// the package ships (packaging/tollvane-cli.schema.json), by Debian's
// python3-jsonschema (tests/support/check_json_schema.py).
#pragma once

#include <string>

#include "tests/cli/run_process.h"

namespace tollvane::testing {

// What is wrong with `output` under the schema, one violation a line; empty
// when it keeps the contract. `lines`: --json-lines output.
inline std::string SchemaViolations(const std::string& output, bool lines = false) {
  const TProcessResult r = RunProcess(
      TOLLVANE_PYTHON,
      {TOLLVANE_JSON_SCHEMA_CHECK, TOLLVANE_JSON_SCHEMA, lines ? "lines" : "document"}, output);
  if (r.status == 0) return "";
  return r.out + r.err + (r.out.empty() && r.err.empty() ? "the schema check did not run" : "");
}

}  // namespace tollvane::testing
