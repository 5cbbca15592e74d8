// One asynchronous step of the engine (an environment, a web view, a script
// made), waited for with the thread's event loop. The engine holds the
// completion handler and may call it at any time, also long after the waiter
// gave up (the event loop was told to end): so the handler writes only into
// this state, which it owns with the waiter, and an answer that comes once
// nobody waits is let go (handed to `on_late`, e.g. to close a web view that
// nobody will show).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>

#include "shell/win32/application.hpp"
#include "shell/win32/com.hpp"

namespace velmora::shell::win32 {

template <class Value>
class Pending {
 public:
  // What the step gives: its HRESULT and, for an interface, the object.
  struct State {
    bool done = false;
    bool abandoned = false;
    HRESULT result = E_PENDING;
    ComPtr<Value> value;
    std::function<void(Value&)> on_late;
  };

  explicit Pending(std::function<void(Value&)> on_late = {}) : state_(std::make_shared<State>()) {
    state_->on_late = std::move(on_late);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  // A waiter that goes without having waited to the end leaves the answer
  // to come nowhere.
  ~Pending() { state_->abandoned = !state_->done; }

  // The completion handler's body: it keeps the state alive for as long as
  // the engine keeps the handler.
  [[nodiscard]] auto completion() const {
    return [state = state_](HRESULT result, Value* value) {
      if (state->done || state->abandoned) {
        if (value != nullptr && state->on_late) state->on_late(*value);
        return S_OK;
      }
      state->result = result;
      if (SUCCEEDED(result)) state->value = ComPtr<Value>::share(value);
      state->done = true;
      return S_OK;
    };
  }

  // Runs the event loop until the answer is in; false when the loop was
  // told to end first (the answer, should it still come, is let go).
  [[nodiscard]] bool wait() {
    if (pump_until([state = state_] { return state->done; })) return true;
    state_->abandoned = true;
    return false;
  }

  [[nodiscard]] HRESULT result() const noexcept { return state_->result; }
  [[nodiscard]] ComPtr<Value> take() noexcept { return std::exchange(state_->value, nullptr); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velmora::shell::win32
