#include "billing/bill_screen_state.h"

namespace app {

namespace billnet {

std::optional<QJsonObject> decodeObject(const QByteArray& body) { return jsonObjectOf(body); }

bool isTrue(const QJsonValue& v) { return v.isBool() && v.toBool(); }

bool isText(const QJsonValue& v, const QString& word) { return v.isString() && v.toString() == word; }

NetFailure otherFailure() { return NetFailure{NetFailure::Kind::Other, QStringLiteral("unexpected answer shape")}; }

}  // namespace billnet

void BillScreenState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

void BillScreenState::setOffline(bool value) {
    spell_.setOffline(value);
    rebuild();
}

void BillScreenState::handleNetworkError(const NetFailure& failure) {
    const auto n = spell_.handle(failure);
    rebuild();
    if (n) notice(n->message, n->kind);
}

}  // namespace app
