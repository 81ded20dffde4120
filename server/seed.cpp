// The demo shop. Rates are in paise. INSERT OR IGNORE keeps a file database's own changes.
#include "seed.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "db.h"
#include "password.h"
#include "routes/bills.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// Also written out inside the bill numbers of the payment and movement tables below and in the
// logo's file name, so a change here has to be made there as well.
constexpr const char *kBranch = "BR01";
constexpr const char *kRegisterBranch = "2002";

// The password is plain text here and goes through hashPassword before it is stored. The photo is
// a file name; seedDemoFiles writes the owner's.
struct DemoUser {
    const char *userId, *loginName, *password, *userType, *name, *mobile, *email, *gender, *photo;
};

// The four rates are paise for one piece, in the order in which seedDemo binds them to
// cloth_rates. A swap would still compile and would price the wrong service.
struct DemoCloth {
    const char *name;
    std::int64_t wash, dryClean, press, other;
};

// The kind is one of "dc", "press", "wash" and "job", the short words stored in work_types, not
// the bill types such as "Dry Clean".
struct DemoWorkType {
    const char *kind, *name, *color;
};

// A null branch or userId is stored as SQL NULL, meaning the message names no branch or no user.
// The fixed id is what lets a later run recognise the row.
struct DemoBroadcast {
    int id;
    const char *scope, *branch, *userId, *title, *message, *startAt, *endAt;
};

struct DemoNotification {
    int id;
    const char *title, *body, *type, *bookingNo, *createdAt;
};

// 16 x 16 solid-colour PNG images: the shop's logo (brand blue) and the owner's photo (teal).
constexpr std::string_view kLogoPng{
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02"
    "\x00\x00\x00\x90\x91\x68\x36\x00\x00\x00\x16\x49\x44\x41\x54\x78\xda\x63\x10\x0c\xec\x22\x09\x31\x8c"
    "\x6a\x18\xd5\x30\x7c\x35\x00\x00\xff\x28\xec\x01\x30\x83\xf8\x47\x00\x00\x00\x00\x49\x45\x4e\x44\xae"
    "\x42\x60\x82",
    79};
// The length is given because the bytes contain zeros: a view made from the pointer alone would
// end at the first of them. It has to be changed together with the data.
constexpr std::string_view kPhotoPng{
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02"
    "\x00\x00\x00\x90\x91\x68\x36\x00\x00\x00\x15\x49\x44\x41\x54\x78\xda\x63\x60\xd8\xbf\x8c\x34\x34\xaa"
    "\x61\x54\xc3\xf0\xd5\x00\x00\x25\x0e\x65\x10\x19\x50\xdc\x9d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
    "\x60\x82",
    78};

// A file that is already there is kept, even if its content differs. The error_code form of exists
// reports a failed check as false without throwing, and the write is then attempted. The parent
// folder must exist, since opening a stream does not create it.
void writeFileIfMissing(const std::filesystem::path &path, std::string_view bytes) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

namespace {

// Bills of the fiscal year 2022-23 in every work status (new bills take later serials of their
// own year): in process (also written "pending"), workdone, delivered with pieces still to hand
// over, delivered in full, and void with its reason.
struct DemoLine {
    // Quantity in whole pieces and rate in paise for one piece; insertDemoBill multiplies them
    // into the line's amount.
    const char *cloth, *workType;
    int qty;
    std::int64_t ratePaise;
};
// The serial sets the bill number and, in two of the three callers, also the bill's day. The
// mobile is the key by which the client is found, and delivered counts the pieces handed over so
// far.
struct DemoBill {
    int serial;
    const char *type, *client, *mobile, *status, *voidReason, *deliveredAt;
    int delivered;
    std::vector<DemoLine> lines;
};

// One demo bill of the fiscal year, with its lines and totals; nothing when it is there already.
void insertDemoBill(Db &db, const std::string &now, const std::string &fiscalYear, const DemoBill &b,
                    const std::string &day, const std::string &delivDay) {
    // Serial 7 becomes "0007" and the number "BR01/2022-23/0007". The serial may have at most four
    // digits: the subtraction is unsigned and would wrap round for a fifth.
    std::string serial = std::to_string(b.serial);
    serial.insert(0, 4 - serial.size(), '0');
    const std::string billNo = std::string(kBranch) + "/" + fiscalYear + "/" + serial;
    // The bill number decides whether the bill is there. A bill found is left alone with its
    // lines, so changes made to it since the first run survive.
    auto exists = db.query("SELECT 1 FROM bills WHERE bill_no = ?", billNo);
    if (exists.next())
        return;
    // The lookup goes by mobile within the branch, so the clients have to be seeded before the
    // bills.
    std::int64_t clientId = 0;
    {
        auto q = db.query("SELECT client_id FROM clients WHERE branch_code = ? AND mobile = ?", kBranch, b.mobile);
        if (q.next())
            clientId = q.integer(0);
    }
    // Totals are left out here and filled in by recomputeBillTotals once the lines exist. The
    // maker is always user 1001 and the time 10:30.
    db.run(
        "INSERT INTO bills (bill_no, branch_code, fiscal_year, serial, bill_type, client_id, client_name, "
        "whatsapp_no, user_id, bill_date, bill_time, deliv_date, work_status, void_reason, delivered_at, "
        "deliv_qty, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1001', ?, '10:30:00', ?, ?, ?, ?, ?, ?)",
        billNo, kBranch, fiscalYear, b.serial, b.type, clientId, b.client, b.mobile, day, delivDay, b.status,
        b.voidReason, b.deliveredAt, static_cast<double>(b.delivered), now);
    // Read before the lines go in, because every insert into bill_items changes the last inserted
    // id.
    const std::int64_t billId = db.lastInsertId();
    // Two shirts at 6000 paise give a line amount of 12000. The rate is stored twice, as a number
    // for sums and as text written by formatPaise.
    for (const DemoLine &l : b.lines)
        db.run(
            "INSERT INTO bill_items (bill_id, cloth_name, work_type, qty, rate_text, rate_paise, amount_paise, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            billId, l.cloth, l.workType, static_cast<double>(l.qty), formatPaise(l.ratePaise), l.ratePaise,
            l.ratePaise * l.qty, now);
    // Has to come after the loop, since it works from the lines; called earlier it would miss some
    // of them.
    recomputeBillTotals(db, billId);
    // Keeps the branch's counter for the year at or above this serial, so a bill made later cannot
    // take the same number. MAX stops it from moving back: with the counter at 12, serial 9 leaves
    // 12.
    db.run(
        "INSERT INTO bill_serials (branch_code, fiscal_year, last_serial) VALUES (?, ?, ?) "
        "ON CONFLICT (branch_code, fiscal_year) DO UPDATE SET last_serial = MAX(last_serial, excluded.last_serial)",
        kBranch, fiscalYear, b.serial);
}

// Serials 1 to 8 of 2022-23. Bills 3 and 4 match rows in seedDemoPayments, and bills 7 and 8 are
// tied to their bookings by seedDemoBookings, so serials, clients and delivery times have to agree
// with those tables. Bill 3 has 3 of its 6 pieces delivered, bill 4 its single piece.
void seedDemoBills(Db &db, const std::string &now) {
    const DemoBill bills[] = {
        {1, "Dry Clean", "Meera Iyer", "9876543210", "In Process", "", "", 0,
         {{"Shirt", "Normal DC", 2, 6000}, {"Saree", "Premium DC", 1, 15000}}},
        {2, "Washing", "Arjun Mehta", "9123456780", "Workdone", "", "", 0,
         {{"Bedsheet", "Wash & Fold", 3, 5000}, {"Trousers", "Normal Wash", 2, 3500}}},
        {3, "Press", "Farah Khan", "9988776655", "Delivered", "", "2023-01-14 18:20:00", 3,
         {{"Shirt", "Normal Press", 4, 1000}, {"Trousers", "Steam Press", 2, 1200}}},
        {4, "Other", "Rahul Deshpande", "9012345678", "Delivered", "", "2023-01-15 11:00:00", 1,
         {{"Suit 2 Piece", "Alteration", 1, 8000}}},
        {5, "Dry Clean", "Meera Iyer", "9876543210", "Void", "Client cancelled the order", "", 0,
         {{"Blanket", "Normal DC", 1, 30000}}},
        {6, "Dry Clean", "Arjun Mehta", "9123456780", "pending", "", "", 0,
         {{"Suit 2 Piece", "Express DC", 1, 25000}, {"Shirt", "Normal DC", 1, 6000}}},
        // The bills of the demo bookings BK0005 and BK0006.
        {7, "Dry Clean", "Meera Iyer", "9876543210", "In Process", "", "", 0,
         {{"Saree", "Normal DC", 2, 15000}}},
        {8, "Other", "Arjun Mehta", "9123456780", "Workdone", "", "", 0, {{"Trousers", "Rafoo", 1, 2500}}},
    };
    for (const DemoBill &b : bills) {
        // The day is built from the serial: bill 1 falls on 2023-01-11 and bill 8 on 2023-01-18. A
        // serial 10 would give 2023-01-20, the promised delivery date shared by all of them.
        const std::string day = "2023-01-" + std::string(b.serial < 10 ? "1" : "2") + std::to_string(b.serial % 10);
        insertDemoBill(db, now, "2022-23", b, day, "2023-01-20");
    }
    // Runs even when the bills were all there and insertDemoBill returned early, so the counter is
    // at least 8 in that case too.
    db.run(
        "INSERT INTO bill_serials (branch_code, fiscal_year, last_serial) VALUES (?, '2022-23', 8) "
        "ON CONFLICT (branch_code, fiscal_year) DO UPDATE SET last_serial = MAX(last_serial, 8)",
        kBranch);
}

// Three more bills of 2022-23, all Rahul's, made in December 2022 (before the days the other demo
// figures cover), each delivered in full and paid in full on delivery by card, cheque and a mix
// (the payments of seedDemoPayments), so that the paid bills list payments of several modes.
void seedDecemberPaidBills(Db &db, const std::string &now) {
    // The delivered count equals the pieces on the line in all three bills (2, 3 and 4), which
    // makes them delivered in full.
    const DemoBill bills[] = {
        {9, "Dry Clean", "Rahul Deshpande", "9012345678", "Delivered", "", "2022-12-10 12:15:00", 2,
         {{"Shirt", "Normal DC", 2, 6000}}},
        {10, "Washing", "Rahul Deshpande", "9012345678", "Delivered", "", "2022-12-12 17:05:00", 3,
         {{"Bedsheet", "Wash & Fold", 3, 5000}}},
        {11, "Press", "Rahul Deshpande", "9012345678", "Delivered", "", "2022-12-15 10:40:00", 4,
         {{"Trousers", "Steam Press", 4, 1200}}},
    };
    for (const DemoBill &b : bills) {
        // Serial 9 gives 2022-12-05, 10 gives 2022-12-06 and 11 gives 2022-12-07, each some days
        // before its delivery. The leading zero in the text holds up to serial 13. The promised
        // date is the date part of deliveredAt.
        const std::string day = "2022-12-0" + std::to_string(b.serial - 4);
        insertDemoBill(db, now, "2022-23", b, day, std::string(b.deliveredAt).substr(0, 10));
    }
}

// Bills of today's fiscal year, waiting to be handed over and paid for: Arjun (dues 150.00) with
// a dry-clean bill, Farah (advance 50.00, which covers her washing bill), Meera with a press bill.
void seedCurrentYearBills(Db &db, const std::string &now) {
    // The first ten characters of the current time are its date. If they do not parse, no bills
    // are made, as there would be no fiscal year to number them in.
    const std::string today = now.substr(0, 10);
    const auto date = parseIsoDate(today);
    if (!date)
        return;
    // Serials start again at 1 because the number includes the fiscal year. A run in a later
    // fiscal year therefore finds none of these numbers and adds three new bills, while a second
    // run in the same year adds nothing.
    const DemoBill bills[] = {
        {1, "Dry Clean", "Arjun Mehta", "9123456780", "Workdone", "", "", 0,
         {{"Shirt", "Normal DC", 2, 6000}, {"Trousers", "Premium DC", 1, 7000}}},
        {2, "Washing", "Farah Khan", "9988776655", "In Process", "", "", 0, {{"Bedsheet", "Wash & Fold", 1, 4000}}},
        {3, "Press", "Meera Iyer", "9876543210", "Workdone", "", "", 0, {{"Shirt", "Normal Press", 4, 1000}}},
    };
    // Made the day before (today on a month's first day, so it stays in this year), so that a
    // report of today shows only today's work.
    Date made = *date;
    // On the 15th the bills are dated the 14th; on the 1st they keep that day, so the month needs
    // no borrowing.
    if (made.day > 1)
        --made.day;
    const std::string madeOn = isoText(made);
    // The year label comes from today's date, while the bill date and the promised date are both
    // the day worked out above.
    for (const DemoBill &b : bills)
        insertDemoBill(db, now, fiscalYearLabel(*date), b, madeOn, madeOn);
}

// Payments already taken, each a ledger row as the payment screens write it, leaving every
// client's balance as the seed gives it: Farah's press bill paid in full online; Rahul's advance
// of 50.00, spent on his bill of the next day (paid in cash but 20.00, left as dues), and those
// dues paid the day after; Farah's booking BK0007 paid in cash on delivery without a bill; Rahul's
// three bills of December 2022 paid by card, cheque and a mix. A payment already there is not
// written again.
void seedDemoPayments(Db &db, const std::string &now) {
    // An empty result means the branch has no client with that mobile; the ledger row is then
    // written without one.
    auto clientOf = [&](const char *mobile) -> std::optional<std::int64_t> {
        auto q = db.query("SELECT client_id FROM clients WHERE branch_code = ? AND mobile = ?", kBranch, mobile);
        if (q.next())
            return q.integer(0);
        return std::nullopt;
    };
    // One ledger row before its amounts are settled. The value -1 marks an amount to be worked out
    // from the bill in the loop below, so a real charge or payment must not be negative.
    struct Row {
        const char *requestId, *kind, *mobile, *billNo, *bookingNo;
        std::int64_t chargePaise;  // -1: the bill's grand total
        std::int64_t unpaidPaise;  // what the payment leaves of the charge (paid = charge - advance used - this)
        const char *mop, *date, *time;
        std::int64_t pendingDelta, advanceDelta, paidPaise;  // paid -1: from the charge as above
    } const rows[] = {
        {"demo_BR01/2022-23/0003", "bill_delivery", "9988776655", "BR01/2022-23/0003", "", -1, 0, "Online", "2023-01-14",
         "18:20:00", 0, 0, -1},
        {"demo_advance_rahul", "advance", "9012345678", "", "", 0, 0, "Cash", "2023-01-12", "10:30:00", 0, 5000, 5000},
        {"demo_BR01/2022-23/0004", "bill_delivery", "9012345678", "BR01/2022-23/0004", "", -1, 2000, "Cash", "2023-01-15",
         "11:00:00", 2000, -5000, -1},
        {"demo_dues_rahul", "dues", "9012345678", "", "", 0, 0, "Cash", "2023-01-16", "12:10:00", -2000, 0, 2000},
        {"demo_BK0007", "booking_delivery", "9988776655", "", "BK0007", 60000, 0, "Cash", "2025-01-18", "17:45:00", 0, 0,
         60000},
        {"demo_BR01/2022-23/0009", "bill_delivery", "9012345678", "BR01/2022-23/0009", "", -1, 0, "Card", "2022-12-10",
         "12:15:00", 0, 0, -1},
        {"demo_BR01/2022-23/0010", "bill_delivery", "9012345678", "BR01/2022-23/0010", "", -1, 0, "Cheque", "2022-12-12",
         "17:05:00", 0, 0, -1},
        {"demo_BR01/2022-23/0011", "bill_delivery", "9012345678", "BR01/2022-23/0011", "", -1, 0, "Mix", "2022-12-15",
         "10:40:00", 0, 0, -1},
    };
    // The request id is what makes a payment recognisable on a later run, so each row needs one of
    // its own.
    for (const Row &r : rows) {
        if (db.query("SELECT 1 FROM client_ledger WHERE request_id = ?", r.requestId).next())
            continue;
        // Stays empty for the advance, the dues and the booking without a bill, whose rows carry
        // no bill number.
        std::optional<std::int64_t> billId;
        std::int64_t charge = r.chargePaise, paid = r.paidPaise;
        // Tests for a non-empty text. A row whose bill is missing is skipped, and one whose bill
        // is found takes the grand total as its charge, whatever the table says. So the bills have
        // to be seeded, with their totals, before this runs.
        if (*r.billNo) {
            auto q = db.query("SELECT bill_id, grand_amt_paise FROM bills WHERE bill_no = ?", r.billNo);
            if (!q.next())
                continue;
            billId = q.integer(0);
            charge = q.integer(1);
        }
        // For a charge of 8000 with 5000 taken from the advance and 2000 left as dues, paid is
        // 8000 - 5000 - 2000 = 1000.
        if (paid < 0)
            paid = charge + r.advanceDelta - r.unpaidPaise;  // advanceDelta is the advance used (negative)
        // Writes the ledger and leaves the client's balance columns alone. The deltas of each
        // client must therefore add up to nothing: the advance goes +5000 and -5000, the dues
        // +2000 and -2000.
        db.run(
            "INSERT INTO client_ledger (branch_code, client_id, kind, bill_id, booking_no, charge_paise, paid_paise, mop, "
            "pending_delta_paise, advance_delta_paise, request_id, user_id, entry_date, entry_time, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '1001', ?, ?, ?)",
            kBranch, clientOf(r.mobile), r.kind, billId, r.bookingNo, charge, paid, r.mop, r.pendingDelta, r.advanceDelta,
            r.requestId, r.date, r.time, now);
    }
}

// Hand-overs of pieces left after a delivery, and status changes made by the owner (1001) and
// the employee (1002): what the Pend Delivered and History reports show of the demo shop.
void seedDemoMovements(Db &db) {
    // These rows are inserted without a key that would stop doubles, so one existing event of the
    // branch ends the function. That skips the status changes as well.
    auto seeded = db.query("SELECT 1 FROM delivery_events WHERE branch_code = ?", kBranch);
    if (seeded.next())
        return;
    // One of billNo and bookingNo is filled and the other is empty; the loop chooses its query by
    // that.
    struct Handover {
        const char *billNo, *bookingNo, *service, *userId, *at;
        double qty;
    } const handovers[] = {
        {"BR01/2022-23/0003", "", "Press", "1002", "2023-01-16 10:05:00", 1},
        {"", "BK0007", "Washing", "1001", "2025-01-19 11:30:00", 2},
        {"", "BK0007", "Press", "1002", "2025-01-19 11:32:00", 2},
    };
    for (const Handover &h : handovers) {
        // Both queries return a bill id and a booking id, one of them NULL, so a single insert
        // serves both cases.
        auto q = *h.billNo ? db.query("SELECT bill_id, NULL FROM bills WHERE bill_no = ?", h.billNo)
                           : db.query("SELECT NULL, booking_id FROM bookings WHERE booking_no = ?", h.bookingNo);
        if (!q.next())
            continue;
        // Records the event without touching the delivered counts. For BK0007 those counts are
        // already in its items: 2 of Washing and 2 of Press, the same pieces as in the two events.
        db.run(
            "INSERT INTO delivery_events (branch_code, bill_id, booking_id, service_type, qty, user_id, delivered_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            kBranch, q.isNull(0) ? std::optional<std::int64_t>() : std::optional<std::int64_t>(q.integer(0)),
            q.isNull(1) ? std::optional<std::int64_t>() : std::optional<std::int64_t>(q.integer(1)), h.service, h.qty,
            h.userId, h.at);
    }
    // Again either a bill or a booking. These rows are history and change no status, so each "to"
    // has to match the status the bill or booking was seeded with, or one it has passed through.
    struct Change {
        const char *billNo, *bookingNo, *from, *to, *userId, *at;
    } const changes[] = {
        {"BR01/2022-23/0002", "", "In Process", "Workdone", "1002", "2023-01-13 16:40:00"},
        {"BR01/2022-23/0003", "", "Workdone", "Delivered", "1001", "2023-01-14 18:20:00"},
        {"BR01/2022-23/0005", "", "In Process", "Void", "1001", "2023-01-15 12:00:00"},
        {"", "BK0002", "Pending", "Approved", "1001", "2025-01-02 10:00:00"},
        {"", "BK0007", "Workdone", "Delivered", "1002", "2025-01-18 17:45:00"},
        {"", "BK0008", "Pending", "Rejected", "1002", "2025-01-08 15:20:00"},
    };
    for (const Change &ch : changes) {
        // Bills and bookings keep their changes in separate tables. A number that is not found is
        // passed over without an error.
        if (*ch.billNo) {
            auto q = db.query("SELECT bill_id FROM bills WHERE bill_no = ?", ch.billNo);
            if (q.next())
                db.run("INSERT INTO bill_status_changes (bill_id, from_status, to_status, user_id, changed_at) "
                       "VALUES (?, ?, ?, ?, ?)",
                       q.integer(0), ch.from, ch.to, ch.userId, ch.at);
        } else {
            auto q = db.query("SELECT booking_id FROM bookings WHERE booking_no = ?", ch.bookingNo);
            if (q.next())
                db.run("INSERT INTO booking_status_changes (booking_id, from_status, to_status, user_id, changed_at) "
                       "VALUES (?, ?, ?, ?, ?)",
                       q.integer(0), ch.from, ch.to, ch.userId, ch.at);
        }
    }
}

// The demo shop's expense names and a few days of expenses, today's included.
void seedDemoExpenses(Db &db, const std::string &now) {
    const char *names[] = {"Tea & Snacks", "Electricity Bill", "Detergent", "Transport", "Staff Salary", "Shop Rent"};
    // Counts up for each name, also when the insert is ignored, so a name keeps its place between
    // 1 and 6 on every run.
    int order = 0;
    for (const char *n : names)
        db.run("INSERT OR IGNORE INTO expense_names (branch_code, exp_name, sort_order) VALUES (?, ?, ?)", kBranch, n, ++order);
    // Expenses have no key to recognise them by, so one existing row ends the seeding. The entry
    // without a date thus belongs to the day of the first run and is not repeated on later days.
    auto seeded = db.query("SELECT 1 FROM daily_expenses WHERE branch_code = ?", kBranch);
    if (seeded.next())
        return;
    const std::string today = now.substr(0, 10);
    // Amounts are in paise, so 85050 is 850.50. An empty date stands for today.
    struct Spent {
        const char *date, *time, *name, *descrp;
        std::int64_t paise;
        const char *userId;
    } const spent[] = {
        {"2025-01-14", "09:10:00", "Tea & Snacks", "Morning tea", 12000, "1002"},
        {"2025-01-14", "17:45:00", "Transport", "Pickup van fuel", 45000, "1001"},
        {"2025-01-15", "11:00:00", "Detergent", "5 kg pack", 85050, "1001"},
        {"", "10:05:00", "Tea & Snacks", "No Description", 8000, "1002"},
    };
    for (const Spent &s : spent)
        db.run(
            "INSERT INTO daily_expenses (branch_code, exp_date, exp_time, exp_name, exp_descrp, amount_paise, user_id, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            kBranch, *s.date ? std::string(s.date) : today, s.time, s.name, s.descrp, s.paise, s.userId, now);
}

// Bookings in every status, with and without a bill, and in each shape of the detail answer.
void seedDemoBookings(Db &db) {
    // Ordered and handed-over pieces of one service; delivered must not exceed quantity.
    struct DemoItem {
        const char *service;
        int quantity, delivered;
    };
    // An empty payablePaise or quantity is stored as NULL, which keeps "not set" apart from zero.
    // The shape goes into answer_shape and is the form in which the detail answer is sent.
    struct DemoBooking {
        const char *no, *status, *service, *client, *mobile;
        int billSerial;  // 0: no bill
        const char *billingRequired;
        std::optional<std::int64_t> payablePaise, quantity;
        const char *voidReason, *deliveredAt, *shape;
        std::vector<DemoItem> items;
    };
    // Where a booking has its own quantity, it is the sum of its items: BK0007 has 6 pieces, 4 for
    // Washing and 2 for Press. BK0005 and BK0006 name bills 7 and 8, which belong to the same
    // clients.
    const DemoBooking bookings[] = {
        {"BK0001", "Pending", "Dry Clean", "Meera Iyer", "9876543210", 0, "", {}, {}, "", "", "object", {{"Dry Clean", 3, 0}}},
        {"BK0002", "Approved", "Washing", "Arjun Mehta", "9123456780", 0, "", {}, {}, "", "", "list",
         {{"Washing", 4, 0}, {"Press", 2, 0}}},
        {"BK0003", "Picked", "Press", "Farah Khan", "9988776655", 0, "", {}, {}, "", "", "text", {{"Press", 5, 0}}},
        {"BK0004", "In Process", "Washing", "Rahul Deshpande", "9012345678", 0, "No", 45000, 3, "", "", "object",
         {{"Washing", 3, 0}}},
        {"BK0005", "In Process", "Dry Clean", "Meera Iyer", "9876543210", 7, "Yes", {}, {}, "", "", "object",
         {{"Dry Clean", 2, 0}}},
        {"BK0006", "Workdone", "Other", "Arjun Mehta", "9123456780", 8, "Yes", {}, {}, "", "", "object", {{"Other", 1, 0}}},
        {"BK0007", "Delivered", "Washing", "Farah Khan", "9988776655", 0, "No", 60000, 6, "", "2025-01-18 17:45:00",
         "object", {{"Washing", 4, 2}, {"Press", 2, 2}}},
        {"BK0008", "Rejected", "Press", "Rahul Deshpande", "9012345678", 0, "", {}, {}, "", "", "missing", {{"Press", 2, 0}}},
        {"BK0009", "Void", "Dry Clean", "Meera Iyer", "9876543210", 0, "", {}, {}, "Client cancelled the pickup", "",
         "object", {{"Dry Clean", 1, 0}}},
        {"BK0010", "Picked", "Washing", "Rahul Deshpande", "9012345678", 0, "", {}, {}, "", "", "object",
         {{"Washing", 2, 0}}},
        {"BK0011", "Workdone", "Washing", "Meera Iyer", "9876543210", 0, "No", 35000, 4, "", "", "object",
         {{"Washing", 4, 0}}},
    };
    int day = 0;
    for (const DemoBooking &b : bookings) {
        // Raised before the check for an existing booking, so a skipped one still uses up its day
        // and BK0003 falls on 2025-01-03 in any case.
        ++day;
        auto exists = db.query("SELECT 1 FROM bookings WHERE booking_no = ?", b.no);
        if (exists.next())
            continue;
        // Both ids start empty, so a client or bill that is not found leaves the column without a
        // value.
        std::optional<std::int64_t> clientId, billId;
        std::string billNo;
        {
            auto q = db.query("SELECT client_id FROM clients WHERE branch_code = ? AND mobile = ?", kBranch, b.mobile);
            if (q.next())
                clientId = q.integer(0);
        }
        if (b.billSerial) {
            // The three zeros are fixed, so this works for serials 1 to 9: bill 7 gives
            // "BR01/2022-23/0007". The bill must already be there for its id to be found.
            billNo = std::string(kBranch) + "/2022-23/000" + std::to_string(b.billSerial);
            auto q = db.query("SELECT bill_id FROM bills WHERE bill_no = ?", billNo);
            if (q.next())
                billId = q.integer(0);
            // Ties the bill back to the booking, so the two point at each other. The bill was
            // inserted without a booking number because its booking did not exist yet.
            db.run("UPDATE bills SET booking_no = ?, from_booking = 1 WHERE bill_no = ?", b.no, billNo);
        }
        // Day 3 becomes "2025-01-03" and day 11 "2025-01-11". The same date serves for the making
        // of the booking and for its pickup.
        const std::string date = std::string("2025-01-") + (day < 10 ? "0" : "") + std::to_string(day);
        db.run(
            "INSERT INTO bookings (booking_no, branch_code, client_name, client_mobile, service_type, status, bill_id, "
            "bill_no, created_at, client_id, billing_required, payable_paise, quantity, pickup_date, pickup_time, "
            "void_reason, delivered_at, answer_shape) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            b.no, kBranch, b.client, b.mobile, b.service, b.status, billId, billNo, date + " 09:15:00", clientId,
            b.billingRequired, b.payablePaise, b.quantity, date, "14:05:00", b.voidReason, b.deliveredAt, b.shape);
        // Taken before the items are inserted, because each of those inserts replaces the last id.
        const std::int64_t bookingId = db.lastInsertId();
        for (const DemoItem &i : b.items)
            db.run("INSERT INTO booking_items (booking_id, service_type, quantity, deliv_qty) VALUES (?, ?, ?, ?)",
                   bookingId, i.service, i.quantity, i.delivered);
    }
}

}  // namespace

namespace {

// Bookings of the last four weeks, enough for the booking search to page through its default
// 30-day list: every status, kind and client in turn, half of them without a bill.
void seedRecentBookings(Db &db) {
    struct Client {
        const char *name, *mobile;
    } const clients[] = {{"Meera Iyer", "9876543210"}, {"Arjun Mehta", "9123456780"}, {"Farah Khan", "9988776655"},
                         {"Rahul Deshpande", "9012345678"}};
    // Taken by i % 8, while clients and services both go by i % 4. So a client comes with the same
    // service each time: booking 1 is Approved with client 1 and service 1, counted from zero.
    const char *statuses[] = {"Pending", "Approved", "Rejected", "Picked", "In Process", "Workdone", "Delivered", "Void"};
    const char *services[] = {"Washing", "Dry Clean", "Press", "Other"};
    const std::time_t now = std::time(nullptr);
    // Gives BK1001 to BK1045, well clear of BK0001 to BK0011 above.
    for (int i = 1; i <= 45; ++i) {
        char no[16];
        std::snprintf(no, sizeof no, "BK%04d", 1000 + i);
        // Steps of 14 hours spread the bookings over the day as well as over the weeks. The oldest
        // is 45 x 14 = 630 hours back, a little over 26 days, and so within a 30-day list.
        const std::time_t at = now - static_cast<std::time_t>(i) * 14 * 3600;
        std::tm local{};
        // Broken down into local time, with the reentrant call that fills a struct of the caller's
        // own.
        localtime_r(&at, &local);
        char created[32], day[16];
        std::strftime(created, sizeof created, "%Y-%m-%d %H:%M:%S", &local);
        std::strftime(day, sizeof day, "%Y-%m-%d", &local);
        const Client &c = clients[i % 4];
        std::optional<std::int64_t> clientId;
        auto q = db.query("SELECT client_id FROM clients WHERE branch_code = ? AND mobile = ?", kBranch, c.mobile);
        if (q.next())
            clientId = q.integer(0);
        const std::string status = statuses[i % 8];
        // From 1 to 5 pieces: booking 4 has 5 and booking 5 has 1.
        const std::int64_t pieces = i % 5 + 1;
        // On a later run the existing numbers are ignored and keep their first dates; the bookings
        // do not move along with today. Odd ones are marked as needing no bill, even ones leave
        // that open. A delivered booking takes its making time as its delivery time.
        db.run(
            "INSERT OR IGNORE INTO bookings (booking_no, branch_code, client_name, client_mobile, service_type, status, "
            "created_at, client_id, billing_required, quantity, pickup_date, pickup_time, delivered_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '10:30:00', ?)",
            std::string(no), kBranch, c.name, c.mobile, services[i % 4], status, std::string(created), clientId,
            i % 2 ? "No" : "", pieces, std::string(day), status == "Delivered" ? std::string(created) : std::string());
        // Its pieces as one item of its service, all handed over once it is delivered.
        auto booking = db.query(
            "SELECT b.booking_id FROM bookings b WHERE b.booking_no = ? "
            "AND NOT EXISTS (SELECT 1 FROM booking_items i WHERE i.booking_id = b.booking_id)",
            std::string(no));
        // The id comes from a query because the insert above may have been ignored, and the last
        // inserted id would then belong to some other row. A booking that already has items gives
        // no row here, so a second run does not double them.
        if (booking.next()) {
            const std::int64_t bookingId = booking.integer(0);
            // Steps the query to its end, so that it is no longer reading booking_items when the
            // insert below writes to that table.
            while (booking.next()) {
            }
            db.run("INSERT INTO booking_items (booking_id, service_type, quantity, deliv_qty) VALUES (?, ?, ?, ?)",
                   bookingId, services[i % 4], pieces, status == "Delivered" ? pieces : 0);
        }
    }
}

}  // namespace

// Can run on each start against the same database: rows are either ignored on conflict or looked
// up first. The order matters, since bills look up clients, bookings look up bills, and payments
// and movements look up both. All of it is one transaction, so a failure halfway does not leave
// half a shop committed.
void seedDemo(Db &db) {
    const std::string now = nowText();
    Db::Transaction tx(db);

    db.run("INSERT OR IGNORE INTO app_versions (package_name, min_version) VALUES (?, ?)", "com.quenbys.pellomar",
           "1.0.0");
    // The two tax rates are in basis points: 900 is 9%, so together 18%. The shop comes before the
    // bills, whose totals are computed in its branch.
    db.run(
        "INSERT OR IGNORE INTO shops (branch_code, shop_name, shop_logo, address, area, city, contact, gst_no, "
        "gst_status, sgst_rate_bp, cgst_rate_bp, created_at) "
        "VALUES (?, ?, 'logo_BR01.png', '12 Lake Road', 'Kothrud', 'Pune', '9800000001', '27ABCDE1234F1Z5', "
        "'Applicable', 900, 900, ?)",
        kBranch, "Quenby's Demo Laundry", now);
    // A second shop without users, for trying the registration form: the Branch Code field takes
    // digits only, so BR01 cannot be typed there.
    db.run(
        "INSERT OR IGNORE INTO shops (branch_code, shop_name, address, area, city, contact, created_at) "
        "VALUES (?, ?, '4 Market Street', 'Aundh', 'Pune', '9800000021', ?)",
        kRegisterBranch, "Quenby's Second Laundry", now);

    const DemoUser users[] = {
        {"1001", "owner", "owner@123", "Owner", "Asha Quenby", "9800000001", "owner@quenbys.example", "Female",
         "photo_1001.png"},
        {"1002", "staff", "staff@123", "Employee", "Ravi Kumar", "9800000002", "staff@quenbys.example", "Male",
         "no_image.png"},
    };
    for (const auto &u : users) {
        // Looked up first instead of relying on OR IGNORE, so the slow password hash is not
        // computed for a user who is already there. A password changed since then stays.
        auto q = db.query("SELECT 1 FROM users WHERE user_id = ?", u.userId);
        if (q.next())
            continue;
        db.run(
            "INSERT INTO users (user_id, login_name, password_hash, branch_code, login_type, user_type, status, "
            "user_name, mobile, email, gender, user_photo, regis_date) "
            "VALUES (?, ?, ?, ?, 'Standard', ?, 'active', ?, ?, ?, ?, ?, ?)",
            u.userId, u.loginName, hashPassword(u.password), kBranch, u.userType, u.name, u.mobile, u.email, u.gender,
            u.photo, now);
    }

    // Closing balances, with the demo payments already counted in. They are written just when the
    // client is new, so dues or advances changed by use are not reset.
    struct DemoClient {
        const char *name, *mobile;
        std::int64_t pending, advance;  // paise
    } const clients[] = {
        {"Meera Iyer", "9876543210", 0, 0},
        {"Arjun Mehta", "9123456780", 15000, 0},
        {"Farah Khan", "9988776655", 0, 5000},
        {"Rahul Deshpande", "9012345678", 0, 0},
    };
    for (const auto &c : clients)
        db.run(
            "INSERT OR IGNORE INTO clients (branch_code, c_name, mobile, pending_paise, advance_paise, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            kBranch, c.name, c.mobile, c.pending, c.advance, now);

    const DemoCloth cloths[] = {
        {"Shirt", 3000, 6000, 1000, 2000},       {"Trousers", 3500, 7000, 1200, 2500},
        {"Saree", 6000, 15000, 3000, 5000},      {"Suit 2 Piece", 9000, 25000, 5000, 8000},
        {"Blanket", 15000, 30000, 6000, 10000}, {"Bedsheet", 5000, 10000, 2000, 3000},
    };
    int order = 0;
    for (const auto &c : cloths) {
        // The sort order counts up even for a cloth that is already there, which keeps the places
        // the same on every run.
        db.run("INSERT OR IGNORE INTO cloths (branch_code, cloth_name, sort_order) VALUES (?, ?, ?)", kBranch, c.name,
               ++order);
        // Finds the cloth's id by its name, not by the last inserted id, which would be wrong when
        // the cloth was ignored as existing.
        db.run(
            "INSERT OR IGNORE INTO cloth_rates (cloth_id, wash_rate_paise, dc_rate_paise, press_rate_paise, "
            "other_rate_paise) SELECT cloth_id, ?, ?, ?, ? FROM cloths WHERE branch_code = ? AND cloth_name = ?",
            c.wash, c.dryClean, c.press, c.other, kBranch, c.name);
    }

    // Days per service in the order washing, dry clean, press, other: pressing takes 1 day and
    // other work 4.
    db.run("INSERT OR IGNORE INTO delivery_days (branch_code, washing, dryclean, press, other) VALUES (?, 2, 3, 1, 4)",
           kBranch);

    // These rows carry no branch, unlike the cloths and the expense names.
    const DemoWorkType workTypes[] = {
        {"dc", "Normal DC", "#4CAF50"},       {"dc", "Premium DC", "#2E7D32"},       {"dc", "Express DC", "#F44336"},
        {"press", "Normal Press", "#FF9800"}, {"press", "Steam Press", "#EF6C00"},   {"press", "Starch Press", "#795548"},
        {"wash", "Normal Wash", "#9C27B0"},   {"wash", "Wash & Fold", "#6A1B9A"},    {"wash", "Wash & Iron", "#3F51B5"},
        {"job", "Rafoo", "#2196F3"},          {"job", "Stain Removal", "#00897B"},   {"job", "Alteration", "#607D8B"},
    };
    // Starts again for the work types and then runs on through the four kinds, from 1 to 12:
    // "Normal Press" is 4 and "Rafoo" is 10.
    order = 0;
    for (const auto &w : workTypes)
        db.run("INSERT OR IGNORE INTO work_types (kind, type_name, color, sort_order) VALUES (?, ?, ?, ?)", w.kind,
               w.name, w.color, ++order);

    // The employee may open clients, billing and search, not payments, reports or settings.
    db.run(
        "INSERT OR IGNORE INTO employee_permissions (user_id, branch_code, can_manage_clients, can_billing, "
        "can_search, can_payments, can_reports, can_settings, updated_at) VALUES ('1002', ?, 1, 1, 1, 0, 0, 0, ?)",
        kBranch, now);

    // The shop's address and the owner's personal profile, as the profile tabs keep them.
    db.run(
        "INSERT OR IGNORE INTO shop_profiles (branch_code, mobile2, state, shop_no, street, pin_code) "
        "VALUES (?, '9800000011', 'Maharashtra', '12', 'Lake Road', '411038')",
        kBranch);
    db.run("INSERT OR IGNORE INTO user_profiles (user_id, zav_link, country_code) VALUES ('1001', ?, '+91')",
           "https://zav.example/asha");

    // Each row is a different case for whoever reads them: for all, for this branch, for one user,
    // already ended, for another branch, and for the scope "customers". Row 4 has to keep an end
    // date in the past, and row 5 a branch other than BR01, for those cases to hold.
    const DemoBroadcast broadcasts[] = {
        {1, "all", nullptr, nullptr, "Welcome", "Thank you for using Quenby's Sorvel Mirado.", "2024-01-01 00:00:00",
         "2099-12-31 23:59:59"},
        {2, "branch", kBranch, nullptr, "Diwali offer", "Dry cleaning at 10% off this week for all clients.",
         "2024-01-01 00:00:00", "2099-12-31 23:59:59"},
        {3, "user", kBranch, "1002", "Shift", "Please open the shop at 9 tomorrow.", "2024-01-01 00:00:00",
         "2099-12-31 23:59:59"},
        {4, "all", nullptr, nullptr, "Maintenance", "The server was updated on Sunday night.", "2024-01-01 00:00:00",
         "2024-01-02 00:00:00"},
        {5, "branch", "BR02", nullptr, "Other shop", "A message for another shop.", "2024-01-01 00:00:00",
         "2099-12-31 23:59:59"},
        {6, "customers", kBranch, nullptr, "Open on Sunday", "We are open this Sunday from 10 to 2.",
         "2024-01-01 00:00:00", "2099-12-31 23:59:59"},
    };
    // A null pointer has to become nullopt before it is bound, because a std::string cannot be
    // made from one.
    for (const auto &b : broadcasts)
        db.run(
            "INSERT OR IGNORE INTO broadcasts (id, target_scope, to_user_branch_code, to_user_id, title, message, "
            "start_at, end_at, is_active, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 'admin', ?)",
            b.id, b.scope, b.branch ? std::optional<std::string>(b.branch) : std::nullopt,
            b.userId ? std::optional<std::string>(b.userId) : std::nullopt, b.title, b.message, b.startAt, b.endAt,
            now);

    // Before the bookings, because BK0005 and BK0006 look up bills 7 and 8 and write their own
    // number into them.
    seedDemoBills(db, now);
    seedDemoBookings(db);

    // The shop has set no weekly timing yet; one holiday is on its list.
    db.run("INSERT OR IGNORE INTO shop_holidays (id, branch_code, holiday_name, holiday_date, created_at) "
           "VALUES (1, ?, 'Republic Day', '2027-01-26', ?)",
           kBranch, now);
    seedCurrentYearBills(db, now);
    seedDecemberPaidBills(db, now);
    // Needs the bills of January 2023 and December 2022 with their totals, since a payment whose
    // bill is missing is skipped and the others take their charge from the grand total.
    seedDemoPayments(db, now);
    // Comes after the bookings too: BK0007 must exist for its hand-overs to be recorded, and a
    // later run does not make up for it once some event is there.
    seedDemoMovements(db);
    seedDemoExpenses(db, now);

    // The fixed ids keep a later run from adding the same notices again. All three go to the shop
    // as receiver, not to a single user.
    const DemoNotification notifications[] = {
        {1, "New booking", "Meera Iyer booked a dry-clean pickup.", "new_booking", "BK0001", "2025-01-15 09:30:00"},
        {2, "Payment received", "Arjun Mehta paid 150.00.", "payment", "", "2025-01-15 11:05:00"},
        {3, "Booking approved", "Booking BK0001 was approved.", "approved", "BK0001", "2025-01-15 12:40:00"},
    };
    for (const auto &n : notifications)
        db.run(
            "INSERT OR IGNORE INTO notifications (notif_id, receiver_type, receiver_id, title, body, noti_type, "
            "booking_no, created_at) VALUES (?, 'shop', ?, ?, ?, ?, ?, ?)",
            n.id, kBranch, n.title, n.body, n.type, n.bookingNo, n.createdAt);

    // Needs just the clients from the steps above, as these bookings have no bills.
    seedRecentBookings(db);
    tx.commit();
}

// The names must match those stored by seedDemo: logo_BR01.png in the shop's row and
// photo_1001.png in the owner's. The employee's row names no_image.png, which is not written here.
void seedDemoFiles(const std::string &filesDir) {
    const std::filesystem::path root(filesDir);
    writeFileIfMissing(root / "user_logos" / "logo_BR01.png", kLogoPng);
    writeFileIfMissing(root / "user_photos" / "photo_1001.png", kPhotoPng);
}

// The two numbers are totals to reach, not amounts to add: with 4 clients there and 10 asked for,
// 6 are made. A target that is already met adds nothing, so the call can be repeated or raised
// later.
void growDemoShop(Db& db, int clients, int bills) {
    const std::string now = nowText();
    const auto today = parseIsoDate(now.substr(0, 10));
    if (!today) return;
    Db::Transaction tx(db);
    // The SQL passed in must have exactly one parameter, the branch.
    auto countOf = [&db](const char* sql) {
        auto q = db.query(sql, kBranch);
        return q.next() ? q.integer(0) : 0;
    };
    const std::int64_t haveClients = countOf("SELECT count(*) FROM clients WHERE branch_code = ?");
    // Numbering goes on from the present count. With 4 clients there, the next is "Client Name
    // 000005" with mobile 7000000005; the zero padding keeps both mobiles at ten digits.
    for (std::int64_t i = haveClients + 1; i <= clients; ++i) {
        char name[32], mobile[16], mobile2[16], email[48];
        std::snprintf(name, sizeof name, "Client Name %06lld", static_cast<long long>(i));
        std::snprintf(mobile, sizeof mobile, "7%09lld", static_cast<long long>(i));
        std::snprintf(mobile2, sizeof mobile2, "8%09lld", static_cast<long long>(i));
        std::snprintf(email, sizeof email, "client%06lld@example.com", static_cast<long long>(i));
        db.run("INSERT INTO clients (branch_code, c_name, mobile, created_at) VALUES (?, ?, ?, ?)", kBranch, name,
               mobile, now);
        // The last inserted id is still the client's here, as no other insert comes between the
        // two.
        db.run(
            "INSERT INTO client_details (client_id, country_code, mobile2, email, gender, state, city, dob, "
            "anniversary, country, area, houseno, aptname, buildno, nearby, street, landmark, pin, gst_no) "
            "VALUES (?, '+91', ?, ?, 'Female', 'Maharashtra', 'Pune', '12-5-1985', '3-11-2010', 'India', "
            "'Kothrud', '12B', 'Sunrise Apartments', 'Tower 4', 'City Hospital', 'Karve Road', 'Near the mall', "
            "'411038', '27ABCDE1234F1Z5')",
            db.lastInsertId(), mobile2, email);
    }

    const std::int64_t haveBills = countOf("SELECT count(*) FROM bills WHERE branch_code = ?");
    // The commit is needed on this way out as well, or the clients added above would not be saved.
    if (haveBills >= bills) {
        tx.commit();
        return;
    }
    struct Owner {
        std::int64_t id;
        std::string name, mobile;
    };
    std::vector<Owner> owners;
    {
        auto q =
            db.query("SELECT client_id, c_name, mobile FROM clients WHERE branch_code = ? ORDER BY client_id", kBranch);
        while (q.next()) owners.push_back({q.integer(0), q.text(1), q.text(2)});
    }
    // Without clients there is no one to bill, and the modulo below would divide by zero. Nothing
    // has been inserted when this is reached, so there is nothing to commit.
    if (owners.empty()) return;
    const std::string fiscalYear = fiscalYearLabel(*today);
    // The serial goes on from the year's counter and not from the bill count, which also includes
    // other years. With 11 bills of 2022-23 and 3 of this year, the count is 14 but the next
    // serial is 4. Without a counter row it starts at 1.
    std::int64_t serial = 0;
    {
        auto q = db.query("SELECT last_serial FROM bill_serials WHERE branch_code = ? AND fiscal_year = ?", kBranch,
                          fiscalYear);
        if (q.next()) serial = q.integer(0);
    }
    // kinds, workTypes and cloths are read with one index, so their entries belong together by
    // position: 1 is a saree in a "Dry Clean" bill with "Normal DC". statuses has an index of its
    // own.
    static const char* const kinds[] = {"Washing", "Dry Clean", "Press", "Other"};
    static const char* const workTypes[] = {"Normal Wash", "Normal DC", "Normal Press", "Normal"};
    static const char* const cloths[] = {"Shirt", "Saree", "Trousers", "Bedsheet"};
    static const char* const statuses[] = {"In Process", "Workdone", "Delivered", "Void"};
    std::vector<std::string> days;  // today and the six days before it
    // Counting back in sys_days crosses the ends of months and years correctly: the day before 1
    // March comes out as 28 or 29 February.
    const std::chrono::sys_days day0{std::chrono::year{today->year} / today->month / today->day};
    for (int back = 0; back < 7; ++back) {
        const std::chrono::year_month_day d{day0 - std::chrono::days{back}};
        days.push_back(isoText({int(d.year()), int(unsigned(d.month())), int(unsigned(d.day()))}));
    }
    for (std::int64_t i = haveBills + 1; i <= bills; ++i) {
        ++serial;
        std::string number = std::to_string(serial);
        // From 10000 on the number is used as it is. Without the test the unsigned subtraction
        // would wrap round to a huge count.
        if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
        const Owner& owner = owners[std::size_t(i) % owners.size()];
        const std::string& day = days[std::size_t(i) % days.size()];
        // The kind changes with every bill and the status with every fourth, so 16 bills in a row
        // show each kind in each status. Bill 16 is "Washing" and "In Process"; bill 15 is "Other"
        // and "Void".
        const int kind = int(i % 4);
        const char* status = statuses[(i / 4) % 4];
        // Quantities run from 1 to 5 and rates from 1000 to 9999 paise. For i = 16 that is 2
        // pieces at 1000 + 592 = 1592, a line amount of 3184. The values depend on i alone, so the
        // same bill comes out the same each time.
        const std::int64_t qty = 1 + i % 5, ratePaise = 1000 + (i * 37) % 9000;
        db.run(
            "INSERT INTO bills (bill_no, branch_code, fiscal_year, serial, bill_type, client_id, client_name, "
            "whatsapp_no, user_id, bill_date, bill_time, deliv_date, work_status, void_reason, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1001', ?, '10:30:00', ?, ?, ?, ?)",
            std::string(kBranch) + "/" + fiscalYear + "/" + number, kBranch, fiscalYear, serial, kinds[kind], owner.id,
            owner.name, owner.mobile, day, day, status, std::string_view(status) == "Void" ? "Client cancelled" : "",
            now);
        // Read at once, before the line's insert replaces it; the line and the totals both need
        // the bill's id.
        const std::int64_t billId = db.lastInsertId();
        db.run(
            "INSERT INTO bill_items (bill_id, cloth_name, work_type, qty, rate_text, rate_paise, amount_paise, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            billId, cloths[kind], workTypes[kind], static_cast<double>(qty), formatPaise(ratePaise), ratePaise,
            ratePaise * qty, now);
        // Called for each bill after its single line is in, as the insert above leaves the totals
        // unset.
        recomputeBillTotals(db, billId);
    }
    // Written once after the loop with the last serial used, inside the same transaction as the
    // bills. Without it the next bill of the year would be given a number that is already taken.
    db.run(
        "INSERT INTO bill_serials (branch_code, fiscal_year, last_serial) VALUES (?, ?, ?) "
        "ON CONFLICT (branch_code, fiscal_year) DO UPDATE SET last_serial = MAX(last_serial, excluded.last_serial)",
        kBranch, fiscalYear, serial);
    tx.commit();
}

}  // namespace standin
