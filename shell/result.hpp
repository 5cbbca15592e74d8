// Results of shell operations: success or an error with a printable description.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace velmora::shell {

struct Error {
  std::string description;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string description) {
  return std::unexpected(Error{std::move(description)});
}

}  // namespace velmora::shell
