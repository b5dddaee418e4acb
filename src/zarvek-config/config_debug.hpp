// The canonical one-line text of a `Config`, from which the lint command's result cache
// takes its configuration fingerprint: it covers every field, equal records give equal texts,
// and texts are quoted and escaped so that no value can imitate a separator.
#pragma once

#include <string>

#include "zarvek-config/config_records.hpp"

namespace zarvek_config {

// Records as `Type { field: value, … }`, lists as `[…]`, tables keyed by text as
// `{"key": value, …}` in key order, texts quoted, optional values as `None` or `Some(…)`,
// severities by variant name, option values by TOML kind (`Integer(500)`, `Table({…})`).
std::string debug_config(const Config& config);

}  // namespace zarvek_config
