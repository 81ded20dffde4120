// The demo shop. Rates are in paise. INSERT OR IGNORE keeps a file database's own changes.
#include "seed.h"

#include <cstdint>

#include "db.h"
#include "password.h"
#include "routes/routes.h"

namespace standin {

namespace {

constexpr const char *kBranch = "BR01";

struct DemoUser {
    const char *userId, *loginName, *password, *userType, *name, *mobile, *email, *gender;
};

struct DemoCloth {
    const char *name;
    std::int64_t wash, dryClean, press, other;
};

struct DemoWorkType {
    const char *kind, *name, *color;
};

}  // namespace

void seedDemo(Db &db) {
    const std::string now = nowText();
    Db::Transaction tx(db);

    db.run("INSERT OR IGNORE INTO app_versions (package_name, min_version) VALUES (?, ?)", "com.quenbys.pellomar",
           "1.0.0");
    db.run("INSERT OR IGNORE INTO shops (branch_code, shop_name, created_at) VALUES (?, ?, ?)", kBranch,
           "Quenby's Demo Laundry", now);

    const DemoUser users[] = {
        {"1001", "owner", "owner@123", "Owner", "Asha Quenby", "9800000001", "owner@quenbys.example", "Female"},
        {"1002", "staff", "staff@123", "Employee", "Ravi Kumar", "9800000002", "staff@quenbys.example", "Male"},
    };
    for (const auto &u : users) {
        auto q = db.query("SELECT 1 FROM users WHERE user_id = ?", u.userId);
        if (q.next())
            continue;
        db.run(
            "INSERT INTO users (user_id, login_name, password_hash, branch_code, login_type, user_type, status, "
            "user_name, mobile, email, gender, regis_date) VALUES (?, ?, ?, ?, 'Standard', ?, 'active', ?, ?, ?, ?, ?)",
            u.userId, u.loginName, hashPassword(u.password), kBranch, u.userType, u.name, u.mobile, u.email, u.gender,
            now);
    }

    const char *clients[][2] = {
        {"Meera Iyer", "9876543210"},
        {"Arjun Mehta", "9123456780"},
        {"Farah Khan", "9988776655"},
        {"Rahul Deshpande", "9012345678"},
    };
    for (const auto &c : clients)
        db.run("INSERT OR IGNORE INTO clients (branch_code, c_name, mobile, created_at) VALUES (?, ?, ?, ?)", kBranch,
               c[0], c[1], now);

    const DemoCloth cloths[] = {
        {"Shirt", 3000, 6000, 1000, 2000},       {"Trousers", 3500, 7000, 1200, 2500},
        {"Saree", 6000, 15000, 3000, 5000},      {"Suit 2 Piece", 9000, 25000, 5000, 8000},
        {"Blanket", 15000, 30000, 6000, 10000}, {"Bedsheet", 5000, 10000, 2000, 3000},
    };
    int order = 0;
    for (const auto &c : cloths) {
        db.run("INSERT OR IGNORE INTO cloths (branch_code, cloth_name, sort_order) VALUES (?, ?, ?)", kBranch, c.name,
               ++order);
        db.run(
            "INSERT OR IGNORE INTO cloth_rates (cloth_id, wash_rate_paise, dc_rate_paise, press_rate_paise, "
            "other_rate_paise) SELECT cloth_id, ?, ?, ?, ? FROM cloths WHERE branch_code = ? AND cloth_name = ?",
            c.wash, c.dryClean, c.press, c.other, kBranch, c.name);
    }

    db.run("INSERT OR IGNORE INTO delivery_days (branch_code, washing, dryclean, press, other) VALUES (?, 2, 3, 1, 4)",
           kBranch);

    const DemoWorkType workTypes[] = {
        {"dc", "Normal DC", "#4CAF50"},       {"dc", "Premium DC", "#2E7D32"},       {"dc", "Express DC", "#F44336"},
        {"press", "Normal Press", "#FF9800"}, {"press", "Steam Press", "#EF6C00"},   {"press", "Starch Press", "#795548"},
        {"wash", "Normal Wash", "#9C27B0"},   {"wash", "Wash & Fold", "#6A1B9A"},    {"wash", "Wash & Iron", "#3F51B5"},
        {"job", "Rafoo", "#2196F3"},          {"job", "Stain Removal", "#00897B"},   {"job", "Alteration", "#607D8B"},
    };
    order = 0;
    for (const auto &w : workTypes)
        db.run("INSERT OR IGNORE INTO work_types (kind, type_name, color, sort_order) VALUES (?, ?, ?, ?)", w.kind,
               w.name, w.color, ++order);

    tx.commit();
}

}  // namespace standin
