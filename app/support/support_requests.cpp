/*
 * Caps request time limits for tests and turns an answer body into a JSON object or nothing.
 */
#include "support/support_requests.h"

namespace app::support {

namespace {
std::chrono::milliseconds gCap{0};
}

std::chrono::milliseconds limit(std::chrono::milliseconds limit) {
    // With a cap of 5 s, 25 s becomes 5 s and 3 s stays.
    return gCap.count() > 0 && gCap < limit ? gCap : limit;
}

void setLimitCapForTesting(std::chrono::milliseconds cap) { gCap = cap; }

std::optional<RawJson> objectOf(const ApiResult& result, bool* isJson) {
    const std::optional<RawJson> value = RawJson::parse(result.body);
    if (isJson) *isJson = value.has_value();
    if (!value || !value->isObject()) return std::nullopt;
    return value;
}

}  // namespace app::support
