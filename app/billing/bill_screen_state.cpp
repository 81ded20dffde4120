/*
 * Turns the results of requests into the offline state and notices of a bill screen, and asks for
 * a redraw whenever that state is set or a failure handled.
 */
#include "billing/bill_screen_state.h"

namespace app {

namespace billnet {

std::optional<QJsonObject> decodeObject(const QByteArray& body) { return jsonObjectOf(body); }

}  // namespace billnet

void BillScreenState::notice(const QString& text, NoticeKind kind) {
    // screen_ becomes null once the widget is destroyed.
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

void BillScreenState::setOffline(bool value) {
    spell_.setOffline(value);
    rebuild();
}

void BillScreenState::handleNetworkError(const ApiResult& failure) {
    const auto n = spell_.handle(failure);
    rebuild();
    if (n) notice(n->message, n->kind);
}

}  // namespace app
