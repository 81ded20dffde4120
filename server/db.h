// A small SQLite wrapper: cached prepared statements with bound parameters only.
// Not thread-safe by itself; the server serialises all database work.
//
// Its connection has one SQL function of its own: contains_text(text, part) is 1 when `part`
// appears in `text` (ASCII letters in either case, every other character as written, "%", "_"
// and "\" included), 0 when not, NULL when either is NULL. It is how a request's "contained"
// filter is compared: LIKE '%...%' would need the text escaped and fails on a pattern above
// SQLite's 50,000 bytes; this takes a part of any length.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One run of a prepared statement. Reads rows with next(); releases the statement when destroyed.
class Query {
public:
    Query(Query &&other) noexcept;
    Query &operator=(Query &&) = delete;
    Query(const Query &) = delete;
    ~Query();

    bool next();  // steps to the next row; false when there is none
    std::string text(int column) const;
    // The same text without a copy; valid until the next step (next()) of this query.
    std::string_view view(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    friend class Db;
    Query(sqlite3_stmt *statement, bool *busy) : statement_(statement), busy_(busy) {}
    sqlite3_stmt *statement_;
    bool *busy_;
};

class Db {
public:
    // ReadOnly: a second connection to a database file, for reads beside the first one's writes
    // (it refuses to write: PRAGMA query_only).
    enum class Use { ReadWrite, ReadOnly };
    explicit Db(const std::string &path, Use use = Use::ReadWrite);  // empty path: in memory
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Runs a fixed script (the schema). Never give it text from a request.
    void execScript(const char *sql);

    // Prepares (once) and binds the statement; every value is bound, never spliced into the SQL.
    template <class... Args>
    Query query(const char *sql, const Args &...args) {
        Prepared &p = prepare(sql);
        Query q(p.statement, &p.busy);  // releases the statement even when a bind throws
        int index = 1;
        (bindValue(p.statement, index++, args), ...);
        return q;
    }

    // The same for SQL made to measure: as many values as the statement has parameters, in order.
    using Value = std::variant<std::string, std::int64_t>;
    Query queryWith(const char *sql, const std::vector<Value> &values);

    // Runs a statement that returns no rows; answers the number of rows it changed.
    template <class... Args>
    int run(const char *sql, const Args &...args) {
        Query q = query(sql, args...);
        while (q.next()) {
        }
        return changes();
    }

    // A read transaction begun and its snapshot taken at once: until endRead, every statement reads
    // the database as it stood now, whatever other connections write meanwhile (WAL).
    void beginRead();
    void endRead();

    // No statement is being read or run and no transaction is open: the database may be let go.
    bool idle() const;

    std::int64_t lastInsertId() const;
    int changes() const;

    // Every statement prepared so far, each with SQLite's plan for it (EXPLAIN QUERY PLAN, one
    // detail line per step): how tests find a query that reads a whole table.
    std::vector<std::pair<std::string, std::vector<std::string>>> queryPlans();

    // BEGIN IMMEDIATE ... COMMIT; rolls back unless committed.
    class Transaction {
    public:
        explicit Transaction(Db &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Db &db_;
        bool open_ = true;
    };

private:
    struct Prepared {
        sqlite3_stmt *statement = nullptr;
        bool busy = false;
    };
    Prepared &prepare(const char *sql);

    static void bindText(sqlite3_stmt *s, int index, std::string_view value);
    static void bindInteger(sqlite3_stmt *s, int index, std::int64_t value);
    static void bindReal(sqlite3_stmt *s, int index, double value);
    static void bindNull(sqlite3_stmt *s, int index);

    template <class T>
    static void bindValue(sqlite3_stmt *s, int index, const T &value) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            bindNull(s, index);
        } else if constexpr (std::is_integral_v<T>) {
            bindInteger(s, index, static_cast<std::int64_t>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            bindReal(s, index, static_cast<double>(value));
        } else if constexpr (requires { value.has_value(); *value; }) {
            if (value)
                bindValue(s, index, *value);
            else
                bindNull(s, index);
        } else {
            bindText(s, index, std::string_view(value));
        }
    }

    sqlite3 *db_ = nullptr;
    std::unordered_map<std::string, Prepared> cache_;
};

}  // namespace standin
