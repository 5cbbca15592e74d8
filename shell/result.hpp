// Results of shell operations: success or an error with a printable description.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace velmora::shell {

struct Error {
  std::string description;
  // For a backend that shows a failed start to the user: the reason as one
  // sentence of the user's language (Russian), with any error code. Empty
  // when the failure has none; the description is then all there is.
  std::string user_reason{};
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string description) {
  return std::unexpected(Error{std::move(description)});
}

}  // namespace velmora::shell
