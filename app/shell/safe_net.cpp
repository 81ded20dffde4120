/*
 * Judges server answers and turns failed calls into the text a screen shows. SuccessTest reduces
 * both JSON value types to one Reading, so that passes holds the matching rules once. A failed
 * ApiResult goes through isNetworkIssue and friendlyNetworkMessage, with a FailureProfile
 * supplying words and texts; OfflineSpell then decides whether the screen gets a notice. Server
 * messages take a separate path through sanitizeServerMessage.
 */
#include "shell/safe_net.h"

namespace app {

namespace {

// Matches substrings, and only `lower` is expected in lower case already: a word written with a
// capital would never match.
bool containsAny(const QString& lower, const QStringList& words) {
    for (const QString& w : words)
        if (lower.contains(w)) return true;
    return false;
}

// A value as the success tests read it.
struct Reading {
    bool isBool = false;
    bool truth = false;
    bool isString = false;
    QString text;  // a string's value, or another value's text form
};

// JSON true is accepted before the kind check, so a test with `jsonTrue` but no `anyKind` still
// takes it. Other non-texts need `anyKind`: the number 1 has the text "1" and passes
// kTrueOneOrSuccess, but fails a test whose words are read from texts only.
bool passes(const SuccessTest& test, const Reading& v) {
    if (test.jsonTrue && v.isBool && v.truth) return true;
    if (!v.isString && !test.anyKind) return false;
    QString text = test.trimmed ? v.text.trimmed() : v.text;
    if (test.anyCase) text = text.toLower();
    return test.words.contains(text);
}

}  // namespace

const FailureProfile& FailureProfile::standard() {
    // "exception" alone already catches "socketexception" and "clientexception", and also any
    // plain sentence that contains the word. The last field, tooLargeText, is left empty, which
    // makes friendlyNetworkMessage skip its size check.
    static const FailureProfile p{
        {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral(".php"), QStringLiteral("/applications/"),
         QStringLiteral("exception"), QStringLiteral("socketexception"), QStringLiteral("failed host lookup"),
         QStringLiteral("clientexception"), QStringLiteral("os error"), QStringLiteral("stack trace"),
         QStringLiteral("warning:"), QStringLiteral("notice:")},
        SafeNet::kFallbackText,
        SafeNet::kFallbackText,
        {QStringLiteral("failed host lookup"), QStringLiteral("no address associated with hostname"),
         QStringLiteral("network is unreachable"), QStringLiteral("socketexception"), QStringLiteral("connection failed"),
         QStringLiteral("connection refused"), QStringLiteral("errno"), QStringLiteral("xmlhttprequest"),
         QStringLiteral("connection error"), QStringLiteral("host lookup")},
        SafeNet::kNetworkText,
    };
    return p;
}

const FailureProfile& FailureProfile::standardList() {
    static const FailureProfile p = forList(standard());
    return p;
}

// Takes the profile by value, so the shared static it is copied from stays unchanged.
FailureProfile FailureProfile::forList(FailureProfile base) {
    base.tooLargeText = SafeNet::kTooLargeText;
    return base;
}

const FailureProfile& FailureProfile::clientList() {
    // Compared with the standard words, "warning:", "notice:", "stack trace" and "/applications/"
    // are not technical here, so a message holding only those is shown as it came. The empty and
    // technical texts differ, unlike in the other profiles.
    static const FailureProfile p{
        {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral(".php"), QStringLiteral("exception"),
         QStringLiteral("socketexception"), QStringLiteral("failed host lookup"), QStringLiteral("clientexception"),
         QStringLiteral("os error")},
        QStringLiteral("Unable to fetch clients right now."),
        QStringLiteral("Unable to fetch clients right now. Please try again."),
        {QStringLiteral("failed host lookup"), QStringLiteral("no address associated with hostname"),
         QStringLiteral("network is unreachable"), QStringLiteral("socketexception"),
         QStringLiteral("connection failed"), QStringLiteral("connection refused")},
        SafeNet::kNetworkText,
        SafeNet::kTooLargeText,
    };
    return p;
}

const FailureProfile& FailureProfile::payments() {
    static const FailureProfile p{
        {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral(".php"), QStringLiteral("exception"),
         QStringLiteral("socketexception"), QStringLiteral("failed host lookup"), QStringLiteral("clientexception"),
         QStringLiteral("os error")},
        SafeNet::kFallbackText,
        SafeNet::kFallbackText,
        {QStringLiteral("failed host lookup"), QStringLiteral("no address associated with hostname"),
         QStringLiteral("network is unreachable"), QStringLiteral("socketexception"), QStringLiteral("connection failed"),
         QStringLiteral("connection refused")},
        SafeNet::kNetworkText,
    };
    return p;
}

bool SuccessTest::operator()(const QJsonValue& value) const {
    Reading r;
    r.isBool = value.isBool();
    r.truth = value.toBool();
    r.isString = value.isString();
    switch (value.type()) {
        case QJsonValue::String: r.text = value.toString(); break;
        case QJsonValue::Double: r.text = value.toVariant().toString(); break;
        case QJsonValue::Bool: r.text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
        // Null, a missing key, lists and objects keep an empty text and fail as non-texts unless
        // the test has `anyKind`.
        default: break;
    }
    return passes(*this, r);
}

bool SuccessTest::operator()(const RawJson& value) const {
    Reading r;
    r.isBool = value.kind() == RawJson::Kind::Bool;
    r.truth = value.isTrue();
    r.isString = value.isString();
    if (value.kind() != RawJson::Kind::Array && value.kind() != RawJson::Kind::Object) r.text = value.text();
    return passes(*this, r);
}

std::optional<RawJson> SafeNet::tryDecodeJsonMap(const QByteArray& body) {
    const auto doc = JsonValue::parse(body.trimmed());
    if (!doc) return std::nullopt;
    if (doc->isObject()) return RawJson(*doc);
    // Some answers wrap the object in a list: [{"status":"success"}] yields the inner object.
    // Later elements are ignored.
    if (auto first = doc->at(0); first && first->isObject()) return RawJson(*first);
    return std::nullopt;
}

bool SafeNet::isNetworkIssue(const ApiResult& result, const FailureProfile& profile) {
    // With the network up nothing counts as a network issue, whatever the error text says.
    if (!result.networkDown) return false;
    if (result.failure == ApiFailure::Network || result.failure == ApiFailure::Timeout) return true;
    return containsAny(result.errorText.toLower(), profile.networkWords);
}

QString SafeNet::friendlyNetworkMessage(const ApiResult& result, const FailureProfile& profile) {
    // The order matters: size comes first, then the offline case. A connection failure that gets
    // past both happened while the network was up, so it reads as an unreachable server. Network
    // words are also tried before the time-out, so a Timeout whose text holds "socketexception"
    // gives the unreachable text too.
    if (result.tooLarge && !profile.tooLargeText.isEmpty()) return profile.tooLargeText;
    if (isNetworkIssue(result, profile)) return profile.noInternetText;
    if (result.failure == ApiFailure::Network || containsAny(result.errorText.toLower(), profile.networkWords))
        return kUnreachableText;
    if (result.failure == ApiFailure::Timeout || result.errorText.toLower().contains(QLatin1String("timed out")))
        return kTimeoutText;
    return kOtherText;
}

QString SafeNet::sanitizeServerMessage(const QString& message, const FailureProfile& profile) {
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty()) return profile.emptyText;
    // Lower case serves the match only; a message that passes keeps its own capitals.
    if (containsAny(trimmed.toLower(), profile.technicalWords)) return profile.technicalText;
    return trimmed;
}

QString SafeNet::successText(const QString& message, const QString& ownText, const FailureProfile& profile) {
    const QString kept = message.trimmed();
    // sanitizeServerMessage returns an acceptable trimmed message unchanged, so any difference
    // means it was replaced by a failure text, which must not appear in a success notice.
    if (kept.isEmpty() || sanitizeServerMessage(kept, profile) != kept) return ownText;
    return kept;
}

bool SafeNet::statusOrSuccessFlag(const QJsonObject& answer, const SuccessTest& statusTest) {
    // Either field is enough: with the default test, status "Success" fails on its capital, yet
    // success true still passes. The text "true" in `success` does not count, since kTrueOnly has
    // no words.
    return statusTest(answer.value(QStringLiteral("status"))) || success::kTrueOnly(answer.value(QStringLiteral("success")));
}

bool SafeNet::statusOrSuccessFlag(const RawJson& answer, const SuccessTest& statusTest) {
    return statusTest(answer.value(u"status")) || success::kTrueOnly(answer.value(u"success"));
}

// For the sequence down, down, server error, down, the results are a warning, nothing, a failure
// and a warning again, because setOffline(false) clears offlineNoticeShown and so starts a new
// spell.
std::optional<Notice> OfflineSpell::handle(const ApiResult& failure, const FailureProfile& profile) {
    const QString msg = SafeNet::friendlyNetworkMessage(failure, profile);
    if (SafeNet::isNetworkIssue(failure, profile)) {
        setOffline(true);
        // The screen is already marked offline here, so a repeated failure updates the state even
        // when it stays silent.
        if (offlineNoticeShown) return std::nullopt;
        offlineNoticeShown = true;
        return Notice{QString(), msg, NoticeKind::warning};
    }
    setOffline(false);
    return Notice{QString(), msg, NoticeKind::failure};
}

}  // namespace app
