/*
 * Sends the settings requests and turns each result into one classified answer. Both senders wait
 * for the API client under the shared time limit and end in the same classifier, which first
 * separates calls without an answer, then parses the body and weighs the HTTP status before the
 * JSON shape.
 */
#include "settings/settings_request.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "shell/json_as_text.h"

namespace app {

namespace {
std::chrono::milliseconds gLimit = std::chrono::seconds(25);
}  // namespace

std::chrono::milliseconds settingsRequestLimit() { return gLimit; }
void setSettingsRequestLimitForTesting(std::chrono::milliseconds limit) { gLimit = limit; }

bool SettingsAnswer::succeeded(const SettingsEndpoint& endpoint) const {
    // An absent key reaches the test as an undefined value. The HTTP status plays no part here.
    return object && endpoint.test(object->value(endpoint.successKey));
}

std::optional<QString> SettingsAnswer::message() const {
    if (!object) return std::nullopt;
    return jsonAsTextIfAny(object->value(QStringLiteral("message")));
}

SettingsAnswer classifySettingsAnswer(const ApiResult& result) {
    SettingsAnswer a;
    a.result = result;
    if (!result.answered()) {
        if (result.failure == ApiFailure::Timeout)
            a.outcome = SettingsOutcome::Timeout;
        else if (result.failure == ApiFailure::Network || SafeNet::isNetworkIssue(result))
            a.outcome = SettingsOutcome::Network;  // the screen's offline spell tells a network down from a server not reached
        else
            a.outcome = SettingsOutcome::Other;
        return a;
    }
    QJsonParseError err{};
    // The round trip through QString replaces malformed bytes, so one bad byte inside a text does
    // not make the whole body unreadable.
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(result.body).toUtf8(), &err);
    a.isJson = err.error == QJsonParseError::NoError;
    if (a.isJson && doc.isObject()) a.object = doc.object();
    // The object is stored before this check, so a 400 with a JSON body ends as BadStatus and
    // message() still works.
    if (result.status != 200)
        a.outcome = SettingsOutcome::BadStatus;
    else if (!a.isJson)
        a.outcome = SettingsOutcome::NotJson;
    else if (!a.object)
        a.outcome = SettingsOutcome::NotObject;
    else
        a.outcome = SettingsOutcome::Object;
    return a;
}

// The parameters are taken by value because the coroutine outlives the caller's expression while
// it waits.
QCoro::Task<SettingsAnswer> settingsPost(SettingsEndpoint endpoint, FormFields fields) {
    ApiResult r;
    if (endpoint.kind == EndpointKind::Read)
        r = co_await ApiClient::instance().postRead(endpoint.path, fields, gLimit);
    else
        r = co_await ApiClient::instance().postForm(endpoint.path, fields, gLimit);
    co_return classifySettingsAnswer(r);
}

QCoro::Task<SettingsAnswer> settingsGet(SettingsEndpoint endpoint, QString branchCode) {
    FormFields query;
    query.append({QStringLiteral("user_branch_code"), branchCode});
    const ApiResult r = co_await ApiClient::instance().get(endpoint.path, query, gLimit);
    co_return classifySettingsAnswer(r);
}

}  // namespace app
