/*
 * Turns a scale name into a ScaleFn. Only symlog takes a parameter, and its threshold text must
 * parse completely as a positive finite number.
 */
#include "core/scale.hpp"

#include <charconv>

namespace veltrano::core {

namespace {

// A finite, strictly positive threshold written in full, else 1.
double parse_threshold(std::string_view text) {
  // A single leading plus is stripped because from_chars does not accept one.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "symlog:2x" leaves unparsed text and "symlog:0" is not positive, so both fall back to a
  // threshold of 1.
  if (ec != std::errc{} || ptr != end || !std::isfinite(value) || !(value > 0)) return 1.0;
  return value;
}

}  // namespace

ScaleFn ScaleFn::parse(std::string_view name) {
  if (name == "log") return {Kind::Log};
  if (name == "logit") return {Kind::Logit};
  if (name == "symlog") return {Kind::SymLog, 1.0};
  const size_t colon = name.find(':');
  // The text before the first colon must be exactly "symlog", so "log:2" is Linear.
  if (colon != std::string_view::npos && name.substr(0, colon) == "symlog") {
    return {Kind::SymLog, parse_threshold(name.substr(colon + 1))};
  }
  return {Kind::Linear};
}

}  // namespace veltrano::core
