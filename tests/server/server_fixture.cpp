#include "server_fixture.h"

#include <cctype>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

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

std::string Answer::at(const std::string &pointer) const {
    const nlohmann::json json = parsed(body);
    const nlohmann::json::json_pointer where(pointer);
    if (json.is_discarded() || !json.contains(where))
        return "<missing>";
    const nlohmann::json &value = json.at(where);
    return value.is_string() ? value.get<std::string>() : value.dump();
}

size_t Answer::size(const std::string &pointer) const {
    const nlohmann::json json = parsed(body);
    const nlohmann::json::json_pointer where(pointer);
    if (!json.contains(where))
        return 0;
    const nlohmann::json &value = json.at(where);
    return value.is_array() || value.is_object() ? value.size() : 0;
}

std::string billingPath(const Kind &kind, const std::string &file) {
    std::string name = file;
    if (const size_t mark = name.find("%s"); mark != std::string::npos)
        name.replace(mark, 2, kind.word);
    return std::string("/applications/varorivova/billing/") + kind.folder + "/" + name;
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

Answer ServerTest::createBill(const Kind &kind, const std::string &billDate, const std::string &whatsapp,
                              const std::string &userId, const std::string &branch, const Fields &extra) {
    Fields fields = {{"bill_type", kind.billType}, {"client_name", "Meera Iyer"}, {"whatsapp_no", whatsapp},
                     {"user_id", userId},          {"branch_code", branch},     {"bill_date", billDate},
                     {"bill_time", "10:15:00"},    {"deliv_date", billDate}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return post(billingPath(kind, "create_bill.php"), fields);
}

Answer ServerTest::addLine(const Kind &kind, const std::string &billId, const std::string &billNo,
                           const std::string &cloth, const std::string &qty, const std::string &rate,
                           const std::string &userId, const std::string &branch) {
    return post(billingPath(kind, "update_%s_bill.php"), {{"bill_id", billId},
                                                          {"billno", billNo},
                                                          {"userid", userId},
                                                          {"branch_code", branch},
                                                          {"bdate", "15-01-2025"},
                                                          {"delidate", "18-01-2025"},
                                                          {"whatsappNo", "9876543210"},
                                                          {"clthname", cloth},
                                                          {"worktype", "Normal"},
                                                          {"clthqty", qty},
                                                          {"clthrat", rate},
                                                          {"clthtotamt", "0.00"}});
}

Answer ServerTest::viewItems(const Kind &kind, const std::string &billId, const std::string &billNo,
                             const std::string &userId, const std::string &branch) {
    return post(billingPath(kind, "view_%s_bill_items.php"),
                {{"userId", userId}, {"bill_id", billId}, {"billNo", billNo}, {"branch_code", branch}});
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
    std::error_code ec;
    std::filesystem::remove_all(dbPath + ".files", ec);  // the served files beside the database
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
