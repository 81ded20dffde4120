#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"

namespace app {

// What one screen says when a call fails: which words make a server message
// technical (kept from the user) and what is shown instead of an empty or a
// technical one; which words in a failure's text make it a network failure
// while the connectivity check says the network is down, and what is shown
// then; what an answer above the call's size cap says (`ApiResult::tooLarge`;
// empty: the general failure text). Words are matched in lower case.
struct FailureProfile {
    QStringList technicalWords;
    QString emptyText;
    QString technicalText;
    QStringList networkWords;
    QString noInternetText;
    QString tooLargeText;

    // The profile most screens share.
    static const FailureProfile& standard();
    // The standard profile of a screen that shows a whole list (All Bills, the reports): an
    // answer too large says so.
    static const FailureProfile& standardList();
    // The client list's: fewer technical words, texts of its own.
    static const FailureProfile& clientList();
    // The payment tabs' (bill payment, pending dues, advances): the short
    // word lists with the standard texts.
    static const FailureProfile& payments();
    // `base` for a screen that shows a whole list: an answer too large says so.
    static FailureProfile forList(FailureProfile base);
};

// One test of whether an answer's value says "done", in the variants the
// screens use (named in `success` below). A value passes when it is JSON
// true (if `jsonTrue`) or when its text is one of `words`: texts only, or
// with `anyKind` numbers and truth values by their text form too; in lower
// case with `anyCase` (the words are written in lower case), after trimming
// with `trimmed`.
struct SuccessTest {
    bool jsonTrue = false;
    QStringList words;
    bool anyKind = false;
    bool anyCase = false;
    bool trimmed = false;

    bool operator()(const QJsonValue& value) const;
    bool operator()(const RawJson& value) const;
};

namespace success {
// JSON true only.
inline const SuccessTest kTrueOnly{true, {}};
// JSON true or the text "true".
inline const SuccessTest kTrueOrTrueText{true, {QStringLiteral("true")}};
// JSON true, the number 1, or the texts "1" and "success".
inline const SuccessTest kTrueOneOrSuccess{true, {QStringLiteral("1"), QStringLiteral("success")}, true};
// The text "success" exactly.
inline const SuccessTest kSuccessText{false, {QStringLiteral("success")}};
// The text "success" in any case.
inline const SuccessTest kSuccessTextAnyCase{false, {QStringLiteral("success")}, false, true};
// The text "success" in any case, around white space.
inline const SuccessTest kSuccessTextTrimmed{false, {QStringLiteral("success")}, false, true, true};
// JSON true or the text "success".
inline const SuccessTest kTrueOrSuccessText{true, {QStringLiteral("success")}};
// JSON true or the text "success" in any case.
inline const SuccessTest kTrueOrSuccessAnyCase{true, {QStringLiteral("success")}, false, true};
}  // namespace success

// Helpers around server calls: decode an answer, classify a failure, turn
// it into the text shown, and keep technical detail out of shown messages.
// A result that was answered counts as a failure of kind Other here (an
// answer that could not be used).
class SafeNet {
public:
    static inline const QString kNetworkText = QStringLiteral("No internet connection. Please check your network and try again.");
    static inline const QString kTimeoutText = QStringLiteral("Request timed out. Please try again.");
    static inline const QString kOtherText = QStringLiteral("Something went wrong. Please try again.");
    static inline const QString kFallbackText = QStringLiteral("Unable to complete the request. Please try again.");
    static inline const QString kNotRespondingText = QStringLiteral("Server is not responding right now. Please try again later.");
    static inline const QString kInvalidAnswerText = QStringLiteral("Invalid server response. Please try again later.");
    // A server that refused or closed the connection while the network is up.
    static inline const QString kUnreachableText = QStringLiteral("Could not reach the server. Please try again.");
    // A list whose answer passed its size cap.
    static inline const QString kTooLargeText = QStringLiteral("This list is too large to show here. Narrow the search.");

    // The answer's object: the body (blanks around it allowed) when it is an
    // object, or the first element of a list when that is an object.
    static std::optional<RawJson> tryDecodeJsonMap(const QByteArray& body);
    // An answer of an unexpected shape, as a failure of kind Other.
    static ApiResult unexpectedAnswer() { return ApiResult::failed(ApiFailure::Other, QStringLiteral("unexpected answer shape")); }
    // The network is down: the connectivity check said so when the call failed, and the call's
    // connection failed or ran out of time, or its failure's text holds one of the profile's
    // network words. Only then does a screen turn offline or say "No internet connection".
    static bool isNetworkIssue(const ApiResult& result, const FailureProfile& profile = FailureProfile::standard());
    // The profile's too-large text for an answer above its cap (when the profile has one), its
    // "no internet" text while the network is down, "Could not reach the server" for a connection
    // that failed while it is up, the time-out text, or the general one.
    static QString friendlyNetworkMessage(const ApiResult& result,
                                          const FailureProfile& profile = FailureProfile::standard());
    // The message trimmed, or the profile's text for an empty or a technical one.
    static QString sanitizeServerMessage(const QString& message, const FailureProfile& profile = FailureProfile::standard());

    // The text of a success notice: the server's message when the profile's
    // filter leaves it as it is (trimmed), else the screen's own success text.
    static QString successText(const QString& message, const QString& ownText,
                               const FailureProfile& profile = FailureProfile::standard());

    // `status` passes `statusTest`, or `success` is JSON true.
    static bool statusOrSuccessFlag(const QJsonObject& answer, const SuccessTest& statusTest = success::kSuccessText);
    static bool statusOrSuccessFlag(const RawJson& answer, const SuccessTest& statusTest = success::kSuccessText);
};

// The offline state of one screen and the notice that a failure gives: a
// network failure (the network down, `SafeNet::isNetworkIssue`) puts the
// screen offline and warns once per offline spell; any other failure, a server
// that could not be reached included, ends the spell and is shown as a failure.
struct OfflineSpell {
    bool isOffline = false;
    bool offlineNoticeShown = false;

    void setOffline(bool value) {
        isOffline = value;
        if (!value) offlineNoticeShown = false;
    }
    // The notice to show for the failure, if any.
    std::optional<Notice> handle(const ApiResult& failure, const FailureProfile& profile = FailureProfile::standard());
};

}  // namespace app
