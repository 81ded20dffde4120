#include "server_fixture.h"

#include <cctype>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

std::string formEncode(const Fields &fields) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const auto &[name, value] : fields) {
        if (!out.empty())
            out += '&';
        for (const std::string *part : {&name, &value}) {
            for (unsigned char c : *part) {
                if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                    out += static_cast<char>(c);
                } else {
                    out += '%';
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
            }
            if (part == &name)
                out += '=';
        }
    }
    return out;
}

namespace {

nlohmann::json parsed(const std::string &body) {
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    return json.is_discarded() ? nlohmann::json() : json;
}

nlohmann::json member(const std::string &body, const char *key) {
    const nlohmann::json json = parsed(body);
    return json.is_object() && json.contains(key) ? json[key] : nlohmann::json();
}

}  // namespace

bool Answer::isObject() const { return parsed(body).is_object(); }

bool Answer::has(const char *key) const {
    const nlohmann::json json = parsed(body);
    return json.is_object() && json.contains(key);
}

std::string Answer::text(const char *key) const {
    const nlohmann::json value = member(body, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::optional<bool> Answer::flag(const char *key) const {
    const nlohmann::json value = member(body, key);
    return value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
}

namespace {

Answer toAnswer(const httplib::Result &result) {
    Answer answer;
    if (!result)
        return answer;
    answer.answered = true;
    answer.status = result->status;
    answer.contentType = result->get_header_value("Content-Type");
    answer.body = result->body;
    return answer;
}

}  // namespace

standin::ServerOptions ServerTest::options() const {
    standin::ServerOptions o;
    o.seedDemo = true;
    o.testControls = true;
    return o;
}

void ServerTest::SetUp() {
    server = std::make_unique<standin::StandinServer>(options());
    server->start();
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_connection_timeout(std::chrono::seconds(5));
    client->set_read_timeout(std::chrono::seconds(10));
}

void ServerTest::TearDown() {
    client.reset();
    server.reset();
}

Answer ServerTest::post(const std::string &path, const Fields &fields) {
    return postRaw(path, formEncode(fields), kFormType);
}

Answer ServerTest::postRaw(const std::string &path, const std::string &body, const std::string &contentType) {
    return toAnswer(client->Post(path, body, contentType));
}

Answer ServerTest::get(const std::string &path) { return toAnswer(client->Get(path)); }

void ServerTest::fault(const Fields &fields) {
    const Answer a = post("/__test/fault", fields);
    ASSERT_EQ(a.status, 200) << a.body;
    ASSERT_EQ(a.text("status"), "success") << a.body;
}

Answer ServerTest::login(const std::string &userId, const std::string &loginName, const std::string &password,
                         const std::string &deviceId) {
    return post(kLoginPath, {{"userid", userId},
                             {"loginname", loginName},
                             {"password", password},
                             {"device_id", deviceId},
                             {"device_name", "shop-pc"},
                             {"manufacturer", "Maker"},
                             {"model", "Linux PC"},
                             {"android_version", "N/A"},
                             {"api_version", "N/A"},
                             {"ip_address", "192.168.1.20"},
                             {"login_datetime", "2025-01-15 10:30:00.123"}});
}

std::vector<standin::LoggedRequest> ServerTest::requestsOverHttp() {
    std::vector<standin::LoggedRequest> list;
    const Answer a = get("/__test/requests");
    EXPECT_EQ(a.status, 200);
    const nlohmann::json json = parsed(a.body);
    EXPECT_TRUE(json.is_array()) << a.body;
    if (!json.is_array())
        return list;
    for (const auto &r : json) {
        const auto field = [&r](const char *key) {
            EXPECT_TRUE(r.contains(key) && r[key].is_string()) << key;
            return r.contains(key) && r[key].is_string() ? r[key].get<std::string>() : std::string();
        };
        list.push_back({field("method"), field("path"), field("content_type"), field("body")});
    }
    return list;
}

void FileDbServerTest::SetUp() {
    std::string pattern = ::testing::TempDir() + "standin-server-XXXXXX";
    const int fd = mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    close(fd);
    dbPath = pattern;
    ServerTest::SetUp();
}

void FileDbServerTest::TearDown() {
    ServerTest::TearDown();
    for (const char *suffix : {"", "-wal", "-shm"})
        std::remove((dbPath + suffix).c_str());
}

standin::ServerOptions FileDbServerTest::options() const {
    standin::ServerOptions o = ServerTest::options();
    o.dbPath = dbPath;
    return o;
}

std::vector<std::vector<std::string>> FileDbServerTest::rows(const std::string &sql) {
    std::vector<std::vector<std::string>> result;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(
        db, sql.c_str(),
        [](void *out, int n, char **values, char **) {
            auto &table = *static_cast<std::vector<std::vector<std::string>> *>(out);
            table.emplace_back();
            for (int i = 0; i < n; ++i)
                table.back().push_back(values[i] ? values[i] : "NULL");
            return 0;
        },
        &result, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
    return result;
}

void FileDbServerTest::exec(const std::string &sql) { rows(sql); }
