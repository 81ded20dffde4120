// Form body parsing: URL-encoded and multipart, and refusal of anything else.
#include <optional>

#include <gtest/gtest.h>

#include "server/form.h"

using standin::Form;
using standin::FormError;
using standin::parseFormBody;

namespace {

using FieldList = std::vector<std::pair<std::string, std::string>>;

// Expected fields stand in body order. An empty list is not the same as nullopt: the empty body is
// accepted with no fields, while "a=%" must throw.
struct UrlCase {
    // A C string ends at its first NUL, so a NUL can only be written here as %00.
    const char *body;
    std::optional<FieldList> fields;  // nullopt: the body must be refused
};

}  // namespace

// Splitting at & and = comes before decoding, so %3D and %26 end up inside the value:
// k=a%3Db%26c%25 is one field with the value a=b&c%. A plus is a space in names and values alike,
// and %2B a real plus. Empty pieces between ampersands are skipped, but a value without a name is
// refused.
TEST(ServerFormParse, UrlEncodedBodies) {
    const UrlCase cases[] = {
        {"a=1&b=2", FieldList{{"a", "1"}, {"b", "2"}}},
        {"password=p%2Bw", FieldList{{"password", "p+w"}}},
        {"name=a+b", FieldList{{"name", "a b"}}},
        {"k=a%3Db%26c%25", FieldList{{"k", "a=b&c%"}}},
        {"rupee=%E2%82%B9%20500", FieldList{{"rupee", "\xE2\x82\xB9 500"}}},
        {"my+key=v", FieldList{{"my key", "v"}}},
        {"a=&b", FieldList{{"a", ""}, {"b", ""}}},
        {"a=1&&b=2&", FieldList{{"a", "1"}, {"b", "2"}}},
        {"", FieldList{}},
        {"a=%zz", std::nullopt},
        {"a=%4", std::nullopt},
        {"a=%", std::nullopt},
        {"a=1&=2", std::nullopt},
        // Fields are UTF-8 text without NUL: what is not is refused, never stored.
        {"emoji=%F0%9F%98%80", FieldList{{"emoji", "\xF0\x9F\x98\x80"}}},
        {"a=x%00y", std::nullopt},
        {"a%00=1", std::nullopt},
        {"a=%C0%AF", std::nullopt},        // an overlong "/"
        {"a=%E0%80%AF", std::nullopt},     // another
        {"a=%ED%A0%80", std::nullopt},     // a surrogate
        {"a=%F4%90%80%80", std::nullopt},  // past U+10FFFF
        {"a=%FF", std::nullopt},
        {"a=%E2%82", std::nullopt},        // cut short
        {"a=%80", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // This asks whether a list is present, not whether it has entries, so the empty body takes
        // the accepting branch.
        if (c.fields) {
            Form form = parseFormBody("application/x-www-form-urlencoded", c.body);
            EXPECT_EQ(form.fields, *c.fields);
        } else {
            EXPECT_THROW(parseFormBody("application/x-www-form-urlencoded", c.body), FormError);
        }
    }
}

TEST(ServerFormParse, RepeatedFieldReadsTheLastAndMissingFieldIsNamed) {
    const Form form = parseFormBody("application/x-www-form-urlencoded", "a=1&a=2");
    EXPECT_EQ(form.value("a"), "2");
    // EXPECT_THROW would not look at the text, and the message must name the field. FAIL returns
    // from the test when require does not throw.
    try {
        form.require("userid");
        FAIL() << "a missing field was accepted";
    } catch (const FormError &e) {
        EXPECT_STREQ(e.what(), "Missing field: userid.");
    }
}

TEST(ServerFormParse, ContentTypes) {
    EXPECT_EQ(parseFormBody("application/x-www-form-urlencoded; charset=UTF-8", "a=1").value("a"), "1");
    EXPECT_EQ(parseFormBody("Application/X-WWW-Form-Urlencoded", "a=1").value("a"), "1");
    // An empty type passes only with an empty body; the last check refuses the same type with a
    // field behind it.
    EXPECT_TRUE(parseFormBody("", "").fields.empty());
    EXPECT_THROW(parseFormBody("application/json", R"({"a":"1"})"), FormError);
    EXPECT_THROW(parseFormBody("text/plain", "a=1"), FormError);
    EXPECT_THROW(parseFormBody("", "a=1"), FormError);
}

TEST(ServerFormParse, MultipartFieldsAndFiles) {
    const char raw[] = "\x89PNG\r\n\x1a\n\0\r\n--not-the-boundary";  // a NUL and a false delimiter inside
    // The length is passed because the data holds a NUL; sizeof also counts the literal's closing
    // NUL, hence the minus one.
    const std::string binary(raw, sizeof raw - 1);
    // The body combines text before the first delimiter, a header name in lower case, escaped
    // quotes in a file name, and a value that looks URL-encoded but must stay as it is: "a+b %41"
    // does not become "a b A".
    const std::string body = "preamble\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"userid\"\r\n"
                             "\r\n"
                             "1001\r\n"
                             "--XyZ\r\n"
                             "content-disposition: form-data; name=\"photo\"; filename=\"me \\\"1\\\".png\"\r\n"
                             "Content-Type: image/png\r\n"
                             "\r\n" +
                             binary +
                             "\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"note\"\r\n"
                             "\r\n"
                             "a+b %41\r\n"
                             "--XyZ--\r\n";
    const Form form = parseFormBody("multipart/form-data; boundary=\"XyZ\"", body);
    // A part with a filename goes to files and not to fields, so photo is absent from this list.
    EXPECT_EQ(form.fields, (FieldList{{"userid", "1001"}, {"note", "a+b %41"}}));
    ASSERT_EQ(form.files.size(), 1u);
    EXPECT_EQ(form.files[0].name, "photo");
    EXPECT_EQ(form.files[0].filename, "me \"1\".png");
    EXPECT_EQ(form.files[0].contentType, "image/png");
    EXPECT_EQ(form.files[0].data, binary);
}

TEST(ServerFormParse, MalformedMultipartIsRefused) {
    const char *type = "multipart/form-data; boundary=B";
    // The first four bodies each depart from a well-formed one in a single point, so it is that
    // point which causes the refusal.
    const char *bodies[] = {
        "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n",           // no closing delimiter
        "--B\r\nContent-Disposition: form-data\r\n\r\n1\r\n--B--\r\n",               // no name
        "--B\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n--B--\r\n",  // not form-data
        "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n1\r\n--B--\r\n",       // headers never end
        "no delimiter at all",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_THROW(parseFormBody(type, body), FormError);
    }
    EXPECT_THROW(parseFormBody("multipart/form-data", "--B--\r\n"), FormError);  // no boundary parameter
}

TEST(ServerFormParse, MultipartFieldsAreCleanTextToo) {
    // Wraps data in a one-part body with boundary B. The std::string parameter keeps embedded
    // NULs, and callers with a NUL give the length: a plain literal would stop there and send only
    // "x".
    const auto part = [](const std::string &disposition, const std::string &data) {
        return "--B\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + data + "\r\n--B--\r\n";
    };
    EXPECT_THROW(parseFormBody("multipart/form-data; boundary=B", part("name=\"a\"", std::string("x\0y", 3))), FormError);
    EXPECT_THROW(parseFormBody("multipart/form-data; boundary=B", part("name=\"a\"", "\xC0\xAF")), FormError);
    EXPECT_THROW(parseFormBody("multipart/form-data; boundary=B", part("name=\"f\"; filename=\"\xC0\xAF.png\"", "x")),
                 FormError);
    // A file's bytes are its own business.
    const Form form = parseFormBody("multipart/form-data; boundary=B",
                                    part("name=\"f\"; filename=\"a.png\"", std::string("\xC0\0\xFF", 3)));
    // ASSERT stops the test before files[0] is read from an empty list.
    ASSERT_EQ(form.files.size(), 1u);
    EXPECT_EQ(form.files[0].data, std::string("\xC0\0\xFF", 3));
}
