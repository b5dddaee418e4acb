// The errors of transformations: `TransformParseError` (the one-line string form) and
// `TransformError` (a rule core's transformations). Each has its fixed sentence (`display`),
// its variant name with payload (`debug`) and the chain of the error it wraps (`cause`).
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "norvel-core/meta_var.hpp"
#include "platform/chained_error.hpp"
#include "platform/read_error.hpp"

namespace norvel_config {

struct TransformParseError {
  // The whole string as written (not trimmed).
  struct Syntax {
    std::string text;
  };
  struct InvalidTransform {
    std::string name;
  };
  struct InvalidArg {
    std::string name;
  };
  // A fixed text naming the missing argument.
  struct RequiredArg {
    std::string name;
  };
  // The YAML reader's error for the value.
  struct ArgValue {
    platform::ReadError error;
  };
  // The regular-expression engine's message.
  struct Regex {
    std::string engine_message;
  };
  std::variant<Syntax, InvalidTransform, InvalidArg, RequiredArg, ArgValue, Regex> value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

struct TransformError {
  struct Parse {
    TransformParseError error;
  };
  struct Cyclic {
    std::string name;
  };
  struct AlreadyDefined {
    std::string name;
  };
  std::variant<Parse, Cyclic, AlreadyDefined, norvel_core::MalformedVar> value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

}  // namespace norvel_config
