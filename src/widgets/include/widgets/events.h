// Events of the toolkit layer and the boundary at which an event handler's exception stops.
//
// A control raises an event by calling its handler through Fire. An exception that escapes
// the handler ends there: the application's default exception handler shows it in an error
// box (TApplication::HandleException), and the control carries on. No exception ever
// unwinds through Qt's own frames.
#pragma once

#include <QObject>

#include <exception>
#include <functional>

namespace quillon::widgets {

// The object that raised an event.
using TObject = QObject;

// The handler of a plain event: it receives the control that raised it.
using TNotifyEvent = std::function<void(TObject& Sender)>;

// Hands an exception that escaped an event handler to the application's default handler.
void HandleEventException(std::exception_ptr Error) noexcept;

// Calls Handler, if one is assigned, with Args; an exception that escapes it goes to the
// application's default exception handler instead of the caller.
template <class... Params, class... Args>
void Fire(const std::function<void(Params...)>& Handler, Args&&... args) noexcept {
  if (!Handler) return;
  try {
    Handler(std::forward<Args>(args)...);
  } catch (...) {
    HandleEventException(std::current_exception());
  }
}

}  // namespace quillon::widgets
