// The shop's expense names and its daily expenses (schema.sql: expense_names, daily_expenses).
#include "db.h"
#include "form.h"
#include "routes/payments.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

constexpr const char *kNamesPath = "/applications/varorivova/expenses/get_expenses_list.php";
constexpr const char *kDayPath = "/applications/varorivova/expenses/fetch_daily_expenses.php";
constexpr const char *kSavePath = "/applications/varorivova/expenses/save_daily_expense.php";
constexpr const char *kRemovePath = "/applications/varorivova/expenses/daily_exp_remove.php";

// The names of the user's shop, in the shop's order.
Reply names(Context &c) {
    // The shop comes from the user's own row and not from the request. The field is spelt userId
    // here but userid in save.
    const auto branch = branchOfUser(c.db, trimmed(c.form.require("userId")));
    if (!branch)
        return refusal("User not found.");
    JsonValue data = JsonValue::array();
    // name_id settles the order of names with an equal sort_order.
    auto q = c.db.query("SELECT exp_name FROM expense_names WHERE branch_code = ? ORDER BY sort_order, name_id", *branch);
    while (q.next())
        data.push({{"exp_name", q.text(0)}});
    // A shop without names still gets a success with an empty list, whereas day refuses when it
    // finds nothing.
    return success({{"data", data}});
}

// The entries of one day, oldest first; a day without entries is refused with its message.
Reply day(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string date = trimmed(c.form.require("date"));
    // The date is compared as text in the query, so a malformed one would match nothing and look
    // like a day without entries.
    if (!parseIsoDate(date))
        return refusal("Enter a valid date.");
    JsonValue list = JsonValue::array();
    // The LEFT JOIN keeps entries whose user no longer has a row, and COALESCE then shows the user
    // id in place of the name. exp_no orders entries made at the same time.
    auto q = c.db.query(
        "SELECT e.exp_no, e.exp_date, e.exp_time, e.exp_name, e.exp_descrp, e.amount_paise, COALESCE(u.user_name, e.user_id) "
        "FROM daily_expenses e LEFT JOIN users u ON u.user_id = e.user_id "
        "WHERE e.branch_code = ? AND e.exp_date = ? ORDER BY e.exp_time, e.exp_no",
        branch, date);
    int n = 0;
    while (q.next()) {
        ++n;
        // Amounts are stored as whole paise and turned into text only here.
        list.push({{"exp_no", q.integer(0)},
                   {"date", q.text(1)},
                   {"time", q.text(2)},
                   {"exp_nam", q.text(3)},
                   {"exp_descrp", q.text(4)},
                   {"exp_amt", formatPaise(q.integer(5))},
                   {"user_name", q.text(6)}});
    }
    if (n == 0)
        return refusal("No expenses recorded today.");
    return success({{"dailyexp", list}});
}

// Stores one expense after checking the user, the name and the amount, in that order; the first
// failure decides the message.
Reply save(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, userId, branch))
        return refusal("User not found for this shop.");
    const std::string name = trimmed(c.form.require("expname"));
    if (name.empty())
        return refusal("Please select an expense type.");
    // An unreadable amount comes back without a value, so that is tested before it is read. Zero
    // and negative amounts are refused too.
    const auto amount = parseMoneyPaise(c.form.require("expamt"));
    if (!amount || *amount <= 0)
        return refusal("Please enter a valid positive amount.");
    const auto [date, time] = entryMoment(c.form.require("date"), c.form.require("time"));
    // exp_date and exp_time come from the form's date and time, while created_at is the server's
    // clock at saving. The description is stored as sent, without trimming.
    c.db.run(
        "INSERT INTO daily_expenses (branch_code, exp_date, exp_time, exp_name, exp_descrp, amount_paise, user_id, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        branch, date, time, name, c.form.require("expdesp"), *amount, userId, nowText());
    // The answer carries both the status text that success adds and a boolean success member.
    return success({{"success", true}, {"exp_no", c.db.lastInsertId()}, {"message", "Expense saved."}});
}

// Failures here are told by success false, with no status member, unlike those made by refusal.
Reply remove(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string no = trimmed(c.form.require("expno"));
    // At most 18 digits, so std::stoll below cannot overflow or meet a character it does not know.
    if (no.empty() || no.size() > 18 || no.find_first_not_of("0123456789") != std::string::npos)
        return jsonReply({{"success", false}, {"message", "Invalid expense number."}});
    // The branch is part of the condition, so the number of another branch's expense removes
    // nothing and is answered as not found.
    const int removed = c.db.run("DELETE FROM daily_expenses WHERE exp_no = ? AND branch_code = ?", std::stoll(no), branch);
    if (removed == 0)
        return jsonReply({{"success", false}, {"message", "Expense not found."}});
    return jsonReply({{"success", true}, {"status", "success"}, {"message", "Expense removed."}});
}

}  // namespace

void addExpenseRoutes(Router &router) {
    router.post(kNamesPath, names);
    router.post(kDayPath, day);
    router.post(kSavePath, save);
    router.post(kRemovePath, remove);
}

}  // namespace standin
