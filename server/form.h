// Form bodies: application/x-www-form-urlencoded and multipart/form-data.
// Malformed input raises FormError; nothing here trusts the body's lengths or escapes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

class FormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FormFile {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string data;
};

class Form {
public:
    std::vector<std::pair<std::string, std::string>> fields;  // in body order
    std::vector<FormFile> files;

    // The last value given for the name (as PHP reads a repeated field), or nullptr.
    const std::string *find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    std::string value(std::string_view name, std::string_view fallback = {}) const;
    // The value, or FormError "Missing field: <name>." when the field is absent.
    const std::string &require(std::string_view name) const;
    const FormFile *file(std::string_view name) const;
};

// Decodes %XX escapes; with plusIsSpace, "+" is a space. A bad escape raises FormError.
std::string percentDecode(std::string_view text, bool plusIsSpace);

Form parseUrlEncoded(std::string_view body);
Form parseMultipart(std::string_view body, std::string_view boundary);

// Parses a request body by its Content-Type. An empty body without a type is an empty form;
// any other type is refused, as is a form that does not parse.
Form parseFormBody(std::string_view contentType, std::string_view body);

}  // namespace standin
