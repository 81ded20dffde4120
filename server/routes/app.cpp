// The application version check.
#include <algorithm>
#include <vector>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

constexpr const char *kVersionPath = "/applications/varorivova/lumo_ver_cnt.php";

// Digit runs of a dotted version without leading zeros, or nothing when it is not one.
std::optional<std::vector<std::string>> versionParts(std::string_view version) {
    // The part from the first plus sign on is dropped, so "1.4.2+37" is read as 1.4.2 and a build
    // suffix has no effect on the order.
    std::string text = trimmed(version);
    if (const size_t plus = text.find('+'); plus != std::string::npos)
        text.resize(plus);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // An empty part refuses "", ".1", "1..2" and "1."; anything but a digit refuses signs,
        // letters and inner spaces.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        // "007" becomes "7". For "000" no other digit is found, so min() picks size - 1 = 2 and
        // one "0" stays. compareNumbers relies on this form.
        part.erase(0, std::min(part.find_first_not_of('0'), part.size() - 1));
        parts.push_back(std::move(part));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() > 8)
        return std::nullopt;
    return parts;
}

// Compares two digit runs without leading zeros as numbers of any length.
int compareNumbers(const std::string &a, const std::string &b) {
    // Without leading zeros the longer run is the larger number ("10" over "9"), and at equal
    // length text order is number order. Nothing is converted to an integer, so no length
    // overflows.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

Reply versionCheck(Context &c) {
    const std::string appVersion = c.form.require("appVersion");
    const std::string packageName = trimmed(c.form.require("packageName"));

    std::optional<std::string> minimum;
    {
        auto q = c.db.query("SELECT min_version FROM app_versions WHERE package_name = ?", packageName);
        if (q.next())
            minimum = q.text(0);
    }
    if (!minimum)
        return refusal("Unknown application.");
    // Nothing comes back when either text is not a dotted version, so a malformed stored minimum
    // ends in this refusal too.
    const auto order = compareVersions(appVersion, *minimum);
    if (!order)
        return refusal("Invalid app version.");
    if (*order < 0)
        return jsonReply({{"status", "update_required"},
                          {"message", "A newer version of the app is available. Please update to continue."}});
    return jsonReply({{"status", "success"}, {"message", "App is up to date"}});
}

}  // namespace

bool isDottedVersion(std::string_view version) { return versionParts(version).has_value(); }

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    const size_t n = std::max(left->size(), right->size());
    for (size_t i = 0; i < n; ++i) {
        // A missing part counts as zero, which makes "1.2" equal to "1.2.0". The reference keeps
        // the temporary string alive for the whole loop pass.
        const std::string &l = i < left->size() ? (*left)[i] : std::string("0");
        const std::string &r = i < right->size() ? (*right)[i] : std::string("0");
        // The first differing part decides: 1.10 against 1.9 gives 1 at the second part, whatever
        // follows.
        if (const int order = compareNumbers(l, r); order != 0)
            return order;
    }
    return 0;
}

void addAppRoutes(Router &router) { router.post(kVersionPath, versionCheck); }

}  // namespace standin
