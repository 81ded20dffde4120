/*
 * Turns a request body into a Form of text fields and uploaded files, or throws FormError.
 * parseFormBody picks the parser from the media type: parseUrlEncoded splits pairs and decodes
 * them, while parseMultipart walks the body from delimiter to delimiter and reads each part's
 * headers through headerParams. Both parsers pass names and field values through requireCleanText
 * before storing them, so a Form they return holds only well-formed UTF-8 there. The lookups on
 * Form then search those vectors from the back.
 */
#include "form.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace standin {

namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for any other character, which percentDecode
// tests before it combines two digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F may be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Strips spaces and tabs only. The result is a view into the caller's text, so it must not outlive
// it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Media-type parameters: `; name=value` or `; name="value"` (backslash escapes in quotes).
std::vector<std::pair<std::string, std::string>> headerParams(std::string_view header) {
    std::vector<std::pair<std::string, std::string>> params;
    size_t i = header.find(';');
    while (i != std::string_view::npos && i < header.size()) {
        ++i;
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        const size_t eq = header.find('=', i);
        const size_t semi = header.find(';', i);
        // No "=" before the next ";" means a parameter without a value, which is skipped: in `; a;
        // b=1` the "a" is dropped and the loop goes on at "; b=1". With no ";" left, i becomes
        // npos and the loop ends.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            i = semi;
            continue;
        }
        std::string name = lower(trim(header.substr(i, eq - i)));
        std::string value;
        size_t j = eq + 1;
        if (j < header.size() && header[j] == '"') {
            ++j;
            bool closed = false;
            for (; j < header.size(); ++j) {
                // A backslash makes the next character literal, so `"a\"b"` gives a"b and an
                // escaped quote does not end the value.
                if (header[j] == '\\' && j + 1 < header.size()) {
                    value += header[++j];
                } else if (header[j] == '"') {
                    closed = true;
                    ++j;
                    break;
                } else {
                    value += header[j];
                }
            }
            if (!closed)
                throw FormError("Unterminated quoted parameter.");
            // The search for the next parameter resumes after the closing quote, so a ";" inside
            // the quotes, as in `"a;b.txt"`, stays part of the value.
            i = header.find(';', j);
        } else {
            const size_t end = semi == std::string_view::npos ? header.size() : semi;
            value = std::string(trim(header.substr(j, end - j)));
            i = semi;
        }
        params.emplace_back(std::move(name), std::move(value));
    }
    return params;
}

// The first match wins, unlike in Form::find. The comparison is exact, so name must be given in
// lower case, as headerParams stores it. The found flag tells an absent parameter from one with an
// empty value.
std::string paramValue(const std::vector<std::pair<std::string, std::string>> &params, std::string_view name,
                       bool *found = nullptr) {
    for (const auto &[k, v] : params) {
        if (k == name) {
            if (found)
                *found = true;
            return v;
        }
    }
    if (found)
        *found = false;
    return {};
}

std::string_view mediaType(std::string_view contentType) {
    return trim(contentType.substr(0, contentType.find(';')));
}

// Well-formed UTF-8 without NUL: no overlong forms, no surrogates, nothing past U+10FFFF. A
// field is stored and later printed (bill PDFs, answers); "%C0%AF" read leniently is "/".
bool isCleanText(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        std::uint32_t cp = 0, min = 0;
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms and those above 0xF4 only
        // values past U+10FFFF, so they are refused along with stray continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it.
        if (i + length > s.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Catches what the lead byte alone can't show: E0 80 AF decodes to 0x2F, below its minimum
        // of 0x800, and ED A0 80 to the surrogate 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void requireCleanText(std::string_view name, std::string_view value) {
    if (!isCleanText(name) || !isCleanText(value))
        throw FormError("Form fields must be UTF-8 text without NUL.");
}

}  // namespace

// The pointer leads into fields, so it holds only while the Form lives and fields is not changed.
const std::string *Form::find(std::string_view name) const {
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        if (it->first == name)
            return &it->second;
    }
    return nullptr;
}

std::string Form::value(std::string_view name, std::string_view fallback) const {
    const std::string *v = find(name);
    return v ? *v : std::string(fallback);
}

const std::string &Form::require(std::string_view name) const {
    const std::string *v = find(name);
    if (!v)
        throw FormError("Missing field: " + std::string(name) + ".");
    return *v;
}

const FormFile *Form::file(std::string_view name) const {
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->name == name)
            return &*it;
    }
    return nullptr;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes with i + 2 = 2 and size 3, "%4"
            // throws.
            if (i + 2 >= text.size())
                throw FormError("Malformed form body.");
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                throw FormError("Malformed form body.");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

Form parseUrlEncoded(std::string_view body) {
    Form form;
    size_t start = 0;
    // Using <= lets an empty last piece through, as after "a=1&"; empty pairs are skipped below,
    // so an empty body gives an empty form.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            // Decoding comes after the split, so an escaped "&" or "=" stays data. Only the first
            // "=" separates: "a=b=c" gives "b=c", and a bare "a" gets an empty value.
            std::string name = percentDecode(pair.substr(0, eq), true);
            std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
            if (name.empty())
                throw FormError("Malformed form body.");
            requireCleanText(name, value);
            form.fields.emplace_back(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return form;
}

Form parseMultipart(std::string_view body, std::string_view boundary) {
    if (boundary.empty() || boundary.size() > 70)
        throw FormError("Malformed multipart boundary.");
    const std::string delimiter = "--" + std::string(boundary);
    // The line break before a delimiter belongs to the delimiter, not to the data: "hi", CRLF,
    // "--x" yields just "hi".
    const std::string partDelimiter = "\r\n" + delimiter;

    // The first delimiter may start the body or follow a preamble.
    size_t pos;
    if (body.substr(0, delimiter.size()) == delimiter) {
        pos = delimiter.size();
    } else {
        pos = body.find(partDelimiter);
        if (pos == std::string_view::npos)
            throw FormError("Malformed multipart body.");
        pos += partDelimiter.size();
    }

    Form form;
    for (;;) {
        // After a delimiter: "--" ends the body, else CRLF starts a part.
        if (body.substr(pos, 2) == "--")
            return form;
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.substr(pos, 2) != "\r\n")
            throw FormError("Malformed multipart body.");
        pos += 2;

        const size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string_view::npos)
            throw FormError("Malformed multipart body.");
        std::string disposition;
        std::string partType;
        std::string_view headers = body.substr(pos, headersEnd - pos);
        while (!headers.empty()) {
            const size_t eol = headers.find("\r\n");
            const std::string_view line = headers.substr(0, eol);
            headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                throw FormError("Malformed multipart body.");
            const std::string name = lower(trim(line.substr(0, colon)));
            // A repeated header overwrites the earlier one; headers other than these two are
            // ignored, but a line without a colon fails the whole body.
            if (name == "content-disposition")
                disposition = std::string(trim(line.substr(colon + 1)));
            else if (name == "content-type")
                partType = std::string(trim(line.substr(colon + 1)));
        }
        if (lower(mediaType(disposition)) != "form-data")
            throw FormError("Malformed multipart body.");
        const auto params = headerParams(disposition);
        bool hasName = false;
        bool hasFilename = false;
        std::string name = paramValue(params, "name", &hasName);
        std::string filename = paramValue(params, "filename", &hasFilename);
        if (!hasName || name.empty())
            throw FormError("Malformed multipart body.");

        const size_t dataStart = headersEnd + 4;
        const size_t dataEnd = body.find(partDelimiter, dataStart);
        if (dataEnd == std::string_view::npos)
            throw FormError("Malformed multipart body.");
        std::string data(body.substr(dataStart, dataEnd - dataStart));
        // The presence of a filename decides, even an empty one. File data is stored as raw bytes
        // without the UTF-8 check, since uploads may be binary.
        if (hasFilename) {
            requireCleanText(name, filename);
            form.files.push_back({std::move(name), std::move(filename), std::move(partType), std::move(data)});
        } else {
            requireCleanText(name, data);
            form.fields.emplace_back(std::move(name), std::move(data));
        }
        // Leaves pos just behind the delimiter, where the top of the loop expects it. Only a
        // closing "--" returns the form, so a truncated body throws.
        pos = dataEnd + partDelimiter.size();
    }
}

Form parseFormBody(std::string_view contentType, std::string_view body) {
    const std::string type = lower(mediaType(contentType));
    if (type.empty() && body.empty())
        return {};
    if (type == "application/x-www-form-urlencoded")
        return parseUrlEncoded(body);
    if (type == "multipart/form-data") {
        bool found = false;
        // Read from contentType as received, not from the lowered type, because the boundary must
        // match the body in exact case.
        const std::string boundary = paramValue(headerParams(contentType), "boundary", &found);
        if (!found)
            throw FormError("Malformed multipart boundary.");
        return parseMultipart(body, boundary);
    }
    throw FormError("The request body is not a form.");
}

}  // namespace standin
