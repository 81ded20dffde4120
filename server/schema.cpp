#include <string>

#include "db.h"
#include "schema_sql.h"
#include "seed.h"

namespace standin {

namespace {

// Columns added after a table was first released: a database file made before them gets them
// here, since CREATE TABLE IF NOT EXISTS leaves an existing table as it is.
struct AddedColumn {
    const char *table, *column, *definition;
};

constexpr AddedColumn kAddedColumns[] = {
    {"shops", "address", "TEXT NOT NULL DEFAULT ''"},
    {"shops", "area", "TEXT NOT NULL DEFAULT ''"},
    {"shops", "city", "TEXT NOT NULL DEFAULT ''"},
    {"shops", "contact", "TEXT NOT NULL DEFAULT ''"},
    {"shops", "gst_no", "TEXT NOT NULL DEFAULT ''"},
    {"shops", "gst_status",
     "TEXT NOT NULL DEFAULT 'Not Applicable' CHECK (gst_status IN ('Applicable', 'Not Applicable'))"},
    {"shops", "sgst_rate_bp", "INTEGER NOT NULL DEFAULT 0 CHECK (sgst_rate_bp >= 0)"},
    {"shops", "cgst_rate_bp", "INTEGER NOT NULL DEFAULT 0 CHECK (cgst_rate_bp >= 0)"},
    {"clients", "pending_paise", "INTEGER NOT NULL DEFAULT 0 CHECK (pending_paise >= 0)"},
    {"clients", "advance_paise", "INTEGER NOT NULL DEFAULT 0 CHECK (advance_paise >= 0)"},
    {"bill_items", "rate_text", "TEXT NOT NULL DEFAULT ''"},
    {"bills", "void_reason", "TEXT NOT NULL DEFAULT ''"},
    {"bills", "delivered_at", "TEXT NOT NULL DEFAULT ''"},
    {"bills", "deliv_qty", "REAL NOT NULL DEFAULT 0"},
    {"bookings", "client_id", "INTEGER REFERENCES clients(client_id)"},
    {"bookings", "billing_required", "TEXT NOT NULL DEFAULT ''"},
    {"bookings", "payable_paise", "INTEGER"},
    {"bookings", "quantity", "INTEGER"},
    {"bookings", "pickup_date", "TEXT NOT NULL DEFAULT ''"},
    {"bookings", "pickup_time", "TEXT NOT NULL DEFAULT ''"},
    {"bookings", "void_reason", "TEXT NOT NULL DEFAULT ''"},
    {"bookings", "delivered_at", "TEXT NOT NULL DEFAULT ''"},
    {"bookings", "answer_shape", "TEXT NOT NULL DEFAULT 'object'"},
};

bool hasColumn(Db &db, const std::string &table, const std::string &column) {
    // Table names come from the fixed list above, never from a request.
    auto q = db.query("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", table, column);
    return q.next();
}

}  // namespace

void applySchema(Db &db) {
    db.execScript(kSchemaSql);
    for (const AddedColumn &c : kAddedColumns) {
        if (!hasColumn(db, c.table, c.column))
            db.execScript(("ALTER TABLE " + std::string(c.table) + " ADD COLUMN " + c.column + " " + c.definition + ";")
                              .c_str());
    }
}

}  // namespace standin
