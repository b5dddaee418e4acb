// The sentences of the extension runner's failures.
#include "zarvek-ext/extension_error.hpp"

#include <fmt/format.h>
#include <sys/wait.h>

#include "platform/reader/messages.hpp"

namespace zarvek_ext {

// Turns each failure of the extension runner into a finished sentence, stored when the error is
// made. The constructor is private, so callers go through these factories, which do no process
// work themselves: a sentence that says "was killed" relies on the caller to end the child. Only a
// failed start carries a second text, which cause() hands on as the next link of the chain.
ExtensionError ExtensionError::empty_command() { return ExtensionError{"empty extension command"}; }
ExtensionError ExtensionError::cannot_start(std::string_view program, std::string cause) {
  return ExtensionError{fmt::format("cannot start extension `{}`", platform::reader::one_line(program)),
                        std::move(cause)};
}
ExtensionError ExtensionError::missing_stdin() { return ExtensionError{"extension stdin"}; }
ExtensionError ExtensionError::missing_stdout() { return ExtensionError{"extension stdout"}; }
// `limit` must already carry its unit, since the sentence adds none. The exchange makes this error
// only after its kill and wait succeeded; otherwise system() reports what failed.
ExtensionError ExtensionError::not_answered(std::string_view method, std::string_view limit) {
  return ExtensionError{fmt::format("extension did not answer `{}` within {} and was killed", method, limit)};
}
ExtensionError ExtensionError::closed_stdout(std::string_view method) {
  return ExtensionError{fmt::format("extension closed its stdout during `{}`", method)};
}
ExtensionError ExtensionError::stopped(std::string_view method) {
  return ExtensionError{fmt::format("extension was stopped during `{}` and killed", method)};
}
ExtensionError ExtensionError::ended(std::string_view method, int wait_status) {
  // The raw status packs both outcomes, so the signal test must come first: on Linux 9 reads as
  // "signal 9", 256 as "exit status 1". Whatever is not a signal is taken as an exit.
  const std::string how = WIFSIGNALED(wait_status) ? fmt::format("signal {}", WTERMSIG(wait_status))
                                                   : fmt::format("exit status {}", WEXITSTATUS(wait_status));
  return ExtensionError{fmt::format("extension ended with {} during `{}`", how, method)};
}
ExtensionError ExtensionError::line_too_long(std::string_view method, std::size_t max_line) {
  return ExtensionError{
      fmt::format("extension wrote a line longer than {} bytes during `{}` and was killed", max_line, method)};
}
ExtensionError ExtensionError::did_not_end(std::uint64_t seconds) {
  return ExtensionError{fmt::format("extension did not end within {} seconds of `shutdown` and was killed", seconds)};
}
ExtensionError ExtensionError::no_result(std::string_view method) {
  return ExtensionError{fmt::format("extension reply to `{}` has no result", method)};
}
ExtensionError ExtensionError::error_reply(std::string_view method, std::string_view error_json) {
  return ExtensionError{fmt::format("extension error on `{}`: {}", method, platform::reader::one_line(error_json))};
}
ExtensionError ExtensionError::invalid_reply(std::string reader_message) {
  return ExtensionError{std::move(reader_message)};
}
ExtensionError ExtensionError::invalid_record(std::string reader_message) {
  return ExtensionError{std::move(reader_message)};
}
// Only the message text is kept; the code's value and category cannot be recovered from the error
// afterwards.
ExtensionError ExtensionError::system(std::error_code error) { return ExtensionError{error.message()}; }

// Copies the stored text into a new link, so repeated calls give the same answer.
std::optional<platform::ChainedError> ExtensionError::cause() const {
  if (cause_) return platform::ChainedError(*cause_);
  return std::nullopt;
}

}  // namespace zarvek_ext
