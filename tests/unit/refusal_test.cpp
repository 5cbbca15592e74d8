// The answer each request kind gets when the program's handler cannot give
// one: whatever escapes the handler (no memory, any exception) becomes the
// refusal of that kind, and a handler that answers keeps its answer.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "shell/rules/refusal.hpp"

namespace velmora::shell {
namespace {

// For each kind: what its refusal must be, and an answer that lets the
// request through, which a working handler keeps.
template <RequestKind kind, auto refusal, auto letting_through>
struct Row {
  static constexpr RequestKind request = kind;
  static constexpr auto refused = refusal;
  static constexpr auto through = letting_through;
};

using Rows = ::testing::Types<
    Row<RequestKind::navigation, NavigationAnswer::cancel, NavigationAnswer::proceed>,
    Row<RequestKind::new_window, NewWindowAnswer::Kind::deny, NewWindowAnswer::Kind::allow>,
    Row<RequestKind::permission, PermissionAnswer::deny, PermissionAnswer::engine_default>,
    Row<RequestKind::download, DownloadVerdict::refuse, DownloadVerdict::save>,
    Row<RequestKind::authentication, AuthenticationAnswer::cancel, AuthenticationAnswer::engine_prompt>,
    Row<RequestKind::page_save, PageSaveAnswer::refuse, PageSaveAnswer::engine_default>>;

template <class R>
class FailedHandler : public ::testing::Test {};
TYPED_TEST_SUITE(FailedHandler, Rows);

TYPED_TEST(FailedHandler, GetsTheRefusalOfItsKind) {
  using R = TypeParam;
  EXPECT_EQ(refusing_answer<R::request>, R::refused);
  // A handler with no memory left, one with any other exception, and one that
  // throws something that is no exception at all.
  EXPECT_EQ(answer_or_refuse<R::request>([]() -> std::remove_const_t<decltype(R::refused)> { throw std::bad_alloc(); }), R::refused);
  EXPECT_EQ(answer_or_refuse<R::request>([]() -> std::remove_const_t<decltype(R::refused)> { throw std::runtime_error("x"); }),
            R::refused);
  EXPECT_EQ(answer_or_refuse<R::request>([]() -> std::remove_const_t<decltype(R::refused)> { throw 7; }), R::refused);
  // Partway: work done before the throw does not change the answer.
  std::string half;
  EXPECT_EQ(answer_or_refuse<R::request>([&]() -> std::remove_const_t<decltype(R::refused)> {
              half = "asked";
              throw std::bad_alloc();
            }),
            R::refused);
  EXPECT_EQ(half, "asked");
}

TYPED_TEST(FailedHandler, WorkingHandlerKeepsItsAnswer) {
  using R = TypeParam;
  EXPECT_EQ(answer_or_refuse<R::request>([] { return R::through; }), R::through);
  EXPECT_EQ(answer_or_refuse<R::request>([] { return R::refused; }), R::refused);
}

}  // namespace
}  // namespace velmora::shell
