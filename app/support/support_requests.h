#pragma once
// What the support screens share: their endpoints, their time limits (with
// one cap for tests), and reading an answer body as a JSON object.
#include <QString>
#include <chrono>
#include <optional>

#include "shell/api_client.h"
#include "shell/json_text.h"

namespace app::support {

inline const QString kUserDetailPath = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");
inline const QString kSuggestionPath = QStringLiteral("/applications/revudavedaraz/settings/save_user_suggestion.php");
inline const QString kTicketsFolder = QStringLiteral("/applications/varorivova/support/");
inline const QString kListTicketsPath = kTicketsFolder + QStringLiteral("list_tickets.php");
inline const QString kCreateTicketPath = kTicketsFolder + QStringLiteral("create_ticket.php");
inline const QString kDetailTicketPath = kTicketsFolder + QStringLiteral("get_ticket_detail.php");
inline const QString kAddNotePath = kTicketsFolder + QStringLiteral("add_ticket_note.php");
inline const QString kCloseTicketPath = kTicketsFolder + QStringLiteral("close_ticket.php");

// A request's time limit: `limit`, or the test cap when one is set and shorter.
std::chrono::milliseconds limit(std::chrono::milliseconds limit);
void setLimitCapForTesting(std::chrono::milliseconds cap);  // 0: none

// The body read as UTF-8 (malformed bytes replaced) and parsed, when it is
// a JSON object; `isJson` tells whether it was JSON at all.
std::optional<RawJson> objectOf(const ApiResult& result, bool* isJson = nullptr);

}  // namespace app::support
