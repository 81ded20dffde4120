#include "db.h"

#include <sqlite3.h>

#include <cstring>
#include <string_view>

namespace standin {

namespace {

// ASCII letters in lower case; every other byte (all of UTF-8's multibyte sequences) as it is.
void foldAscii(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
}

std::string_view textOf(sqlite3_value* value) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

// contains_text(text, part): see db.h. The part is folded once per statement run (SQLite keeps
// it beside the bound parameter) and found with memmem, in time linear in the two lengths.
void containsText(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto* part = static_cast<std::string*>(sqlite3_get_auxdata(context, 1));
    if (!part) {
        auto* folded = new std::string;
        foldAscii(textOf(args[1]), *folded);
        sqlite3_set_auxdata(context, 1, folded, [](void* p) { delete static_cast<std::string*>(p); });
        // SQLite may drop it at once (a part that is no constant); read it back before using it.
        part = static_cast<std::string*>(sqlite3_get_auxdata(context, 1));
        if (!part) {
            thread_local std::string unkept;
            foldAscii(textOf(args[1]), unkept);
            part = &unkept;
        }
    }
    const std::string_view text = textOf(args[0]);
    if (part->empty() || text.size() < part->size()) {
        sqlite3_result_int(context, part->empty() ? 1 : 0);
        return;
    }
    thread_local std::string folded;
    foldAscii(text, folded);
    sqlite3_result_int(context, memmem(folded.data(), folded.size(), part->data(), part->size()) != nullptr);
}

[[noreturn]] void fail(sqlite3 *db, const char *what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Query::Query(Query &&other) noexcept : statement_(other.statement_), busy_(other.busy_) {
    other.statement_ = nullptr;
    other.busy_ = nullptr;
}

Query::~Query() {
    if (!statement_)
        return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    *busy_ = false;
}

bool Query::next() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(sqlite3_db_handle(statement_), "query failed");
}

std::string Query::text(int column) const {
    const auto *p = sqlite3_column_text(statement_, column);
    if (!p)
        return {};
    return std::string(reinterpret_cast<const char *>(p),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view Query::view(int column) const {
    const auto *p = sqlite3_column_text(statement_, column);
    if (!p)
        return {};
    return {reinterpret_cast<const char *>(p), static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

std::int64_t Query::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double Query::real(int column) const { return sqlite3_column_double(statement_, column); }

bool Query::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Db::Db(const std::string &path, Use use) {
    const std::string name = path.empty() ? std::string(":memory:") : path;
    // No mutex of SQLite's own: the server runs one request at a time on the connection (under its
    // own lock), and SQLite's took a lock for every value read (a sixth of a 100,000-row list's time).
    const int rc = sqlite3_open_v2(name.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                                       (use == Use::ReadOnly ? 0 : SQLITE_OPEN_CREATE),
                                   nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + name + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    if (sqlite3_create_function_v2(db_, "contains_text", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, containsText, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot add contains_text: " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    if (use == Use::ReadOnly) {
        execScript("PRAGMA query_only = ON; PRAGMA mmap_size = 268435456;");
        return;
    }
    execScript("PRAGMA foreign_keys = ON;");
    if (!path.empty())
        // WAL with synchronous NORMAL: a commit is safe from a crash of the server and is not
        // written through to the disk each time (which on a busy disk takes seconds). Pages read
        // from a mapping of the file rather than copied in by pread (a list of 100,000 bills read
        // its table through the system call each time).
        execScript("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA mmap_size = 268435456;");
}

Db::~Db() {
    for (auto &[sql, p] : cache_)
        sqlite3_finalize(p.statement);
    sqlite3_close(db_);
}

void Db::execScript(const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("script failed: " + message);
    }
}

Db::Prepared &Db::prepare(const char *sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        Prepared p;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &p.statement, nullptr) != SQLITE_OK)
            fail(db_, "prepare failed");
        it = cache_.emplace(sql, p).first;
    }
    // A statement is one cursor: running it again while a Query still reads it would reset that Query.
    if (it->second.busy)
        throw DbError(std::string("statement already in use: ") + sql);
    it->second.busy = true;
    return it->second;
}

Query Db::queryWith(const char *sql, const std::vector<Value> &values) {
    Prepared &p = prepare(sql);
    Query q(p.statement, &p.busy);
    int index = 1;
    for (const Value &value : values) {
        if (const auto *text = std::get_if<std::string>(&value))
            bindText(p.statement, index++, *text);
        else
            bindInteger(p.statement, index++, std::get<std::int64_t>(value));
    }
    return q;
}

void Db::bindText(sqlite3_stmt *s, int index, std::string_view value) {
    if (sqlite3_bind_text64(s, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail(sqlite3_db_handle(s), "bind failed");
}

void Db::bindInteger(sqlite3_stmt *s, int index, std::int64_t value) {
    if (sqlite3_bind_int64(s, index, value) != SQLITE_OK)
        fail(sqlite3_db_handle(s), "bind failed");
}

void Db::bindReal(sqlite3_stmt *s, int index, double value) {
    if (sqlite3_bind_double(s, index, value) != SQLITE_OK)
        fail(sqlite3_db_handle(s), "bind failed");
}

void Db::bindNull(sqlite3_stmt *s, int index) {
    if (sqlite3_bind_null(s, index) != SQLITE_OK)
        fail(sqlite3_db_handle(s), "bind failed");
}

void Db::beginRead() {
    // BEGIN alone takes no snapshot: the first read does.
    execScript("BEGIN; SELECT count(*) FROM sqlite_schema;");
}

void Db::endRead() {
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
}

bool Db::idle() const {
    if (!sqlite3_get_autocommit(db_))
        return false;
    for (const auto &[sql, p] : cache_)
        if (p.busy)
            return false;
    return true;
}

std::int64_t Db::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Db::changes() const { return sqlite3_changes(db_); }

Db::Transaction::Transaction(Db &db) : db_(db) { db_.execScript("BEGIN IMMEDIATE;"); }

Db::Transaction::~Transaction() {
    if (open_)
        sqlite3_exec(db_.db_, "ROLLBACK;", nullptr, nullptr, nullptr);
}

void Db::Transaction::commit() {
    db_.execScript("COMMIT;");
    open_ = false;
}

std::vector<std::pair<std::string, std::vector<std::string>>> Db::queryPlans() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto &[sql, p] : cache_) {
        std::vector<std::string> lines;
        sqlite3_stmt *explain = nullptr;
        const std::string text = "EXPLAIN QUERY PLAN " + sql;
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &explain, nullptr) == SQLITE_OK) {
            while (sqlite3_step(explain) == SQLITE_ROW)
                lines.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(explain, 3)));
        }
        sqlite3_finalize(explain);
        out.emplace_back(sql, std::move(lines));
    }
    return out;
}

}  // namespace standin
