#include "shell/json_value.h"

#include "shell/json_text.h"

#include <QStringDecoder>
#include <QVarLengthArray>
#include <QUtf8StringView>
#include <charconv>
#include <cstring>
#include <limits>

namespace app {

namespace {

enum NodeFlag : quint8 {
    // A string whose bytes are its value's UTF-8 as they stand (no escape,
    // no malformed sequence); a number written without fraction or exponent;
    // the literal true.
    kPlain = 1,
};

// One value of the tree. A scalar points at its bytes (a string's without
// the quotes); a container holds how many elements or members it has and
// how many nodes its subtree takes, itself included. An object's members
// follow it as key, value, key, value, ... in written order; an array's
// elements follow it in order.
struct Node {
    quint32 a;  // scalar: first byte; container: elements or members
    quint32 b;  // scalar: one past the last byte; container: nodes in the subtree
    quint8 kind;
    quint8 flags;
};

constexpr auto kNull = quint8(JsonValue::Kind::Null);
constexpr auto kBool = quint8(JsonValue::Kind::Bool);
constexpr auto kNumber = quint8(JsonValue::Kind::Number);
constexpr auto kString = quint8(JsonValue::Kind::String);
constexpr auto kArray = quint8(JsonValue::Kind::Array);
constexpr auto kObject = quint8(JsonValue::Kind::Object);

// Nesting deeper than any answer needs is refused: writing, comparing and
// copying a value recurse once per level.
constexpr std::size_t kMaxDepth = 512;

// Bytes a string may hold as they are: printable ASCII but '"' and '\'.
struct PlainBytes {
    bool table[256] = {};
    constexpr PlainBytes() {
        for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlainBytes;

bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
bool isContinuation(uchar c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0.
int utf8Length(const uchar* p, const uchar* end) {
    const uchar c = p[0];
    const qsizetype left = end - p;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] > 0x9F) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

int hexValue(uchar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at `p` (the caller checked there are four bytes), or -1.
int hex4(const uchar* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-8 as text, malformed sequences as U+FFFD. Unlike QString::fromUtf8 it
// keeps a leading U+FEFF: in a string value it is a character like any other.
QString utf8Text(QByteArrayView utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

void appendEscaped(QByteArray& out, const QByteArray& utf8) {
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += QByteArray::number(c >> 4, 16);
                out += QByteArray::number(c & 0xF, 16);
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Reads JSON text into nodes in one pass, without recursion.
class Reader {
public:
    Reader(const QByteArray& text, bool replaceBadUtf8, std::size_t maxDepth, std::vector<Node>& nodes)
        : maxDepth_(maxDepth),
          begin_(reinterpret_cast<const uchar*>(text.constData())),
          p_(begin_),
          end_(begin_ + text.size()),
          lenient_(replaceBadUtf8),
          nodes_(nodes) {}

    bool read();
    QString error() const {
        return QStringLiteral("%1 at byte %2").arg(QLatin1String(error_)).arg(qint64(errorAt_ - begin_));
    }

private:
    struct Open {
        quint32 node;
        quint32 count;
        bool object;
    };

    bool fail(const char* why) {
        error_ = p_ < end_ && *p_ == 0 ? "NUL byte in JSON text" : why;
        errorAt_ = p_;
        return false;
    }
    void skipBlanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    quint32 offset(const uchar* p) const { return quint32(p - begin_); }
    bool scalar();
    bool string();
    bool escape();
    bool number();
    bool literal(const char* word, qsizetype n, quint8 kind, quint8 flags);
    bool key();

    std::size_t maxDepth_;
    const uchar* begin_;
    const uchar* p_;
    const uchar* end_;
    bool lenient_;
    std::vector<Node>& nodes_;
    const char* error_ = "invalid JSON";
    const uchar* errorAt_ = nullptr;
};

bool Reader::read() {
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;  // a byte order mark
    std::vector<Open> open;
    open.reserve(16);
    for (;;) {
        // A value starts here.
        skipBlanks();
        if (p_ == end_) return fail("unexpected end of JSON text");
        if (*p_ == '{' || *p_ == '[') {
            if (open.size() >= maxDepth_) return fail("JSON nested too deeply");
            const bool object = *p_ == '{';
            open.push_back({quint32(nodes_.size()), 0, object});
            nodes_.push_back({0, 1, object ? kObject : kArray, 0});
            ++p_;
            skipBlanks();
            if (p_ < end_ && *p_ == (object ? '}' : ']')) {
                ++p_;
                open.pop_back();  // empty: its node is already complete
            } else {
                if (object && !key()) return false;
                continue;
            }
        } else if (!scalar()) {
            return false;
        }
        // A value ended: it belongs to the innermost open container, which
        // goes on with the next one or closes (and is itself a value that ended).
        for (;;) {
            if (open.empty()) {
                skipBlanks();
                return p_ == end_ || fail("text after the JSON value");
            }
            Open& top = open.back();
            ++top.count;
            skipBlanks();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                if (top.object && !key()) return false;
                break;
            }
            if (p_ < end_ && *p_ == (top.object ? '}' : ']')) {
                ++p_;
                Node& n = nodes_[top.node];
                n.a = top.count;
                n.b = quint32(nodes_.size() - top.node);
                open.pop_back();
                continue;
            }
            return fail(top.object ? "expected ',' or '}'" : "expected ',' or ']'");
        }
    }
}

bool Reader::key() {
    skipBlanks();
    if (p_ == end_ || *p_ != '"') return fail("expected a key");
    if (!string()) return false;
    skipBlanks();
    if (p_ == end_ || *p_ != ':') return fail("expected ':'");
    ++p_;
    return true;
}

bool Reader::scalar() {
    switch (*p_) {
    case '"': return string();
    case 't': return literal("true", 4, kBool, kPlain);
    case 'f': return literal("false", 5, kBool, 0);
    case 'n': return literal("null", 4, kNull, 0);
    default: return number();
    }
}

bool Reader::literal(const char* word, qsizetype n, quint8 kind, quint8 flags) {
    if (end_ - p_ < n || std::memcmp(p_, word, size_t(n)) != 0) return fail("invalid literal");
    nodes_.push_back({offset(p_), offset(p_ + n), kind, flags});
    p_ += n;
    return true;
}

bool Reader::string() {
    const uchar* start = ++p_;
    quint8 flags = kPlain;
    for (;;) {
        while (p_ < end_ && kPlainBytes.table[*p_]) ++p_;
        if (p_ == end_) return fail("unterminated string");
        const uchar c = *p_;
        if (c == '"') break;
        if (c == '\\') {
            flags = 0;
            if (!escape()) return false;
        } else if (c < 0x20) {
            return fail("control character in string");
        } else if (const int n = utf8Length(p_, end_)) {
            p_ += n;
        } else {
            if (!lenient_) return fail("invalid UTF-8 in string");
            flags = 0;  // read through utf8Text, which replaces the byte
            ++p_;
        }
    }
    nodes_.push_back({offset(start), offset(p_), kString, flags});
    ++p_;
    return true;
}

bool Reader::escape() {
    ++p_;
    if (p_ == end_) return fail("unterminated string");
    switch (*p_) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't': ++p_; return true;
    case 'u': break;
    default: return fail("invalid escape");
    }
    ++p_;
    const int cp = end_ - p_ >= 4 ? hex4(p_) : -1;
    if (cp < 0) return fail("invalid \\u escape");
    p_ += 4;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("low surrogate without a high one");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        const int low = end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u' ? hex4(p_ + 2) : -1;
        if (low < 0xDC00 || low > 0xDFFF) return fail("high surrogate without a low one");
        p_ += 6;
    }
    return true;
}

bool Reader::number() {
    const uchar* start = p_;
    quint8 flags = kPlain;
    if (*p_ == '-') ++p_;
    if (p_ == end_ || !isDigit(*p_)) return fail("invalid value");
    const uchar* wholeStart = p_;
    if (*p_ == '0')
        ++p_;
    else
        while (p_ < end_ && isDigit(*p_)) ++p_;
    // The decimal exponent of the first significant digit, roughly: enough
    // to tell the numbers that may overflow a double.
    qint64 magnitude = *wholeStart == '0' ? std::numeric_limits<int>::min() : p_ - wholeStart;
    if (p_ < end_ && *p_ == '.') {
        flags = 0;
        ++p_;
        if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
        for (qint64 place = 0; p_ < end_ && isDigit(*p_); ++p_) {
            --place;
            if (*p_ != '0' && magnitude == std::numeric_limits<int>::min()) magnitude = place + 1;
        }
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        flags = 0;
        ++p_;
        bool negative = false;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
        if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
        qint64 exponent = 0;
        for (; p_ < end_ && isDigit(*p_); ++p_) exponent = qMin<qint64>(exponent * 10 + (*p_ - '0'), 1'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    // A number beyond the range of a double is refused, as before and as Qt does.
    if (magnitude > 300) {
        double v = 0;
        const auto r = std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p_), v);
        if (r.ec == std::errc::result_out_of_range) return fail("number out of range");
    }
    nodes_.push_back({offset(start), offset(p_), kNumber, flags});
    return true;
}

}  // namespace

// A parsed text and its nodes; node 0 is the root.
struct JsonTree {
    QByteArray text;
    std::vector<Node> nodes;

    const Node& at(quint32 i) const { return nodes[i]; }
    quint32 span(quint32 i) const {
        const Node& n = nodes[i];
        return n.kind == kArray || n.kind == kObject ? n.b : 1;
    }
    QByteArrayView bytes(quint32 i) const { return QByteArrayView(text.constData() + nodes[i].a, nodes[i].b - nodes[i].a); }

    // A string node's value as UTF-8 with its escapes read (malformed
    // sequences still malformed: utf8Text replaces them).
    QByteArray unescaped(quint32 i) const {
        const QByteArrayView raw = bytes(i);
        if (nodes[i].flags & kPlain) return raw.toByteArray();
        QByteArray out;
        out.reserve(raw.size());
        const auto* p = reinterpret_cast<const uchar*>(raw.data());
        const auto* end = p + raw.size();
        while (p < end) {
            if (*p != '\\') {
                out += char(*p++);
                continue;
            }
            ++p;
            switch (*p++) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t cp = char32_t(hex4(p));
                p += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF) {  // the reader made sure a low surrogate follows
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(hex4(p + 2)) - 0xDC00);
                    p += 6;
                }
                appendUtf8(out, cp);
                break;
            }
            default: out += char(p[-1]); break;  // " \ /
            }
        }
        return out;
    }
    QString string(quint32 i) const {
        if (nodes[i].flags & kPlain) return utf8Text(bytes(i));
        return utf8Text(unescaped(i));
    }
    bool stringEquals(quint32 i, QAnyStringView s) const {
        if (nodes[i].flags & kPlain) {
            const QByteArrayView raw = bytes(i);
            return QAnyStringView::equal(QUtf8StringView(raw.data(), raw.size()), s);
        }
        return QAnyStringView::equal(string(i), s);
    }

    void appendJson(QByteArray& out, quint32 i) const {
        const Node& n = nodes[i];
        switch (n.kind) {
        case kNull:
        case kBool:
        case kNumber: out.append(bytes(i)); break;  // numbers keep their digits as written
        case kString:
            if (n.flags & kPlain) {
                out += '"';
                out.append(bytes(i));
                out += '"';
            } else {
                appendEscaped(out, string(i).toUtf8());
            }
            break;
        case kArray: {
            out += '[';
            quint32 c = i + 1;
            for (quint32 k = 0; k < n.a; ++k, c += span(c)) {
                if (k) out += ',';
                appendJson(out, c);
            }
            out += ']';
            break;
        }
        case kObject: {
            out += '{';
            quint32 c = i + 1;
            for (quint32 k = 0; k < n.a; ++k) {
                if (k) out += ',';
                appendJson(out, c);
                out += ':';
                appendJson(out, c + 1);
                c += 1 + span(c + 1);
            }
            out += '}';
            break;
        }
        }
    }

    static bool equal(const JsonTree& x, quint32 i, const JsonTree& y, quint32 j) {
        const Node& m = x.nodes[i];
        const Node& n = y.nodes[j];
        if (m.kind != n.kind) return false;
        switch (m.kind) {
        case kNull: return true;
        case kBool: return m.flags == n.flags;
        case kNumber:
            return (m.flags & kPlain) == (n.flags & kPlain) &&
                   JsonText::numberText(QString::fromLatin1(x.bytes(i))) == JsonText::numberText(QString::fromLatin1(y.bytes(j)));
        case kString:
            if (m.flags & n.flags & kPlain) return x.bytes(i) == y.bytes(j);
            return x.string(i) == y.string(j);
        case kArray:
        case kObject: {
            if (m.a != n.a) return false;
            const quint32 perMember = m.kind == kObject ? 2 : 1;
            quint32 c = i + 1, d = j + 1;
            for (quint32 k = 0; k < m.a * perMember; ++k) {
                if (!equal(x, c, y, d)) return false;
                c += x.span(c);
                d += y.span(d);
            }
            return true;
        }
        }
        return false;
    }

    static std::shared_ptr<const JsonTree> read(const QByteArray& text, bool replaceBadUtf8, QString* error,
                                                std::size_t maxDepth = kMaxDepth) {
        if (text.size() >= qsizetype(std::numeric_limits<quint32>::max())) {
            if (error) *error = QStringLiteral("JSON text too large");
            return nullptr;
        }
        auto tree = std::make_shared<JsonTree>();
        tree->text = text;  // shared, not copied
        // Room for the usual density of an answer; pages never written are
        // never resident, so the spare capacity costs address space only.
        tree->nodes.reserve(size_t(text.size() / 4 + 4));
        Reader reader(tree->text, replaceBadUtf8, maxDepth, tree->nodes);
        if (!reader.read()) {
            if (error) *error = reader.error();
            return nullptr;
        }
        return tree;
    }

    // A value made in code: its compact JSON text, read back (values read
    // before are within the nesting limit; one made of them may go past it).
    static JsonValue made(const QByteArray& json) {
        auto tree = read(json, false, nullptr, std::numeric_limits<std::size_t>::max());
        Q_ASSERT(tree);
        return tree ? JsonValue(std::move(tree), 0) : JsonValue();
    }
};

JsonValue JsonValue::boolean(bool value) {
    static const JsonValue yes = JsonTree::made("true");
    static const JsonValue no = JsonTree::made("false");
    return value ? yes : no;
}

JsonValue JsonValue::string(const QString& value) {
    QByteArray json;
    appendEscaped(json, value.toUtf8());
    return JsonTree::made(json);
}

JsonValue JsonValue::integer(qint64 value) { return JsonTree::made(QByteArray::number(value)); }

JsonValue JsonValue::array(std::vector<JsonValue> elements) {
    if (elements.empty()) {
        static const JsonValue none = JsonTree::made("[]");
        return none;
    }
    QByteArray json = "[";
    for (const JsonValue& e : elements) {
        if (json.size() > 1) json += ',';
        json += e.toJson();
    }
    return JsonTree::made(json + ']');
}

JsonValue JsonValue::object(std::vector<Member> members) {
    if (members.empty()) {
        static const JsonValue none = JsonTree::made("{}");
        return none;
    }
    QByteArray json = "{";
    for (const auto& [key, value] : members) {
        if (json.size() > 1) json += ',';
        appendEscaped(json, key.toUtf8());
        json += ':';
        json += value.toJson();
    }
    return JsonTree::made(json + '}');
}

std::optional<JsonValue> JsonValue::parse(const QByteArray& text, QString* error, BadUtf8 badUtf8) {
    // A NUL byte is never valid in JSON text (inside a string it must be
    // escaped): the reader refuses it wherever it stands, so that
    // {"status":"success"} NUL {"status":"error"} is no success.
    auto tree = JsonTree::read(text, badUtf8 == BadUtf8::Replace, error);
    if (!tree) return std::nullopt;
    return JsonValue(std::move(tree), 0);
}

JsonValue::Kind JsonValue::kind() const { return tree_ ? Kind(tree_->at(node_).kind) : Kind::Null; }

bool JsonValue::isInteger() const { return isNumber() && (tree_->at(node_).flags & kPlain); }

bool JsonValue::isTrue() const { return isBool() && (tree_->at(node_).flags & kPlain); }

quint32 JsonValue::nextSibling(quint32 node) const { return node + tree_->span(node); }

quint32 JsonValue::count() const { return tree_->at(node_).a; }

double JsonValue::toDouble() const {
    if (!isNumber()) return 0;
    const QByteArrayView token = tree_->bytes(node_);
    double v = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    if (r.ec == std::errc::result_out_of_range) return 0;  // below the smallest double
    return v;
}

QString JsonValue::numberToken() const { return isNumber() ? QString::fromLatin1(tree_->bytes(node_)) : QString(); }

QString JsonValue::stringValue() const { return isString() ? tree_->string(node_) : QString(); }

bool JsonValue::isText(QAnyStringView text) const { return isString() && tree_->stringEquals(node_, text); }

QString JsonValue::textForm() const {
    switch (kind()) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Bool: return isTrue() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number: {
        const QByteArrayView token = tree_->bytes(node_);
        // Plain digits are their own text form, but for a signed zero.
        if ((tree_->at(node_).flags & kPlain) && (token.front() != '-' || token.size() > 2 || token.back() != '0'))
            return QString::fromLatin1(token);
        return JsonText::numberText(QString::fromLatin1(token));
    }
    case Kind::String: return tree_->string(node_);
    case Kind::Array:
    case Kind::Object: return QString::fromUtf8(toJson());
    }
    return {};
}

qsizetype JsonValue::size() const { return isArray() || isObject() ? count() : 0; }

std::vector<JsonValue> JsonValue::elements() const {
    std::vector<JsonValue> out;
    if (!isArray()) return out;
    out.reserve(count());
    forEachElement([&](const JsonValue& e) { out.push_back(e); });
    return out;
}

std::optional<JsonValue> JsonValue::at(qsizetype index) const {
    if (!isArray() || index < 0 || index >= count()) return std::nullopt;
    quint32 c = firstChild();
    for (qsizetype k = 0; k < index; ++k) c = nextSibling(c);
    return JsonValue(tree_, c);
}

std::vector<JsonValue::Member> JsonValue::members() const {
    std::vector<Member> out;
    if (!isObject()) return out;
    out.reserve(count());
    quint32 c = firstChild();
    for (quint32 k = 0; k < count(); ++k, c = nextSibling(c + 1))
        out.emplace_back(tree_->string(c), JsonValue(tree_, c + 1));
    return out;
}

namespace {
uint unitOf(QChar c) { return c.unicode(); }
uint unitOf(QLatin1Char c) { return uchar(c.toLatin1()); }
uint unitOf(char c) { return uchar(c); }
uint unitOf(char8_t c) { return c; }

// `key`'s bytes when all its characters are ASCII (then they are its UTF-8 too).
bool asciiBytes(QAnyStringView key, QVarLengthArray<char, 64>& out) {
    return key.visit([&out](auto view) {
        out.reserve(view.size());
        for (auto ch : view) {
            const uint code = unitOf(ch);
            if (code >= 0x80) return false;
            out.append(char(code));
        }
        return true;
    });
}
}  // namespace

std::optional<JsonValue> JsonValue::find(QAnyStringView key) const {
    if (!isObject()) return std::nullopt;
    // Keys are nearly always ASCII, and a member name written without escapes
    // then matches only byte for byte: compared so, no name is decoded.
    QVarLengthArray<char, 64> ascii;
    const bool byBytes = asciiBytes(key, ascii);
    const QByteArrayView keyBytes(ascii.constData(), ascii.size());
    std::optional<quint32> found;
    quint32 c = firstChild();
    for (quint32 k = 0; k < count(); ++k, c = nextSibling(c + 1)) {
        const bool equal = byBytes && (tree_->at(c).flags & kPlain) ? tree_->bytes(c) == keyBytes
                                                                      : tree_->stringEquals(c, key);
        if (equal) found = c + 1;  // the last one counts
    }
    if (!found) return std::nullopt;
    return JsonValue(tree_, *found);
}

std::optional<QByteArrayView> JsonValue::plainBytes() const {
    if (isNumber() || (isString() && (tree_->at(node_).flags & kPlain))) return tree_->bytes(node_);
    return std::nullopt;
}

void JsonValue::insert(const QString& key, const JsonValue& value) {
    std::vector<Member> all = members();
    bool replaced = false;
    for (auto& m : all) {
        if (m.first == key) {
            m.second = value;
            replaced = true;
            break;
        }
    }
    if (!replaced) all.emplace_back(key, value);
    *this = object(std::move(all));
}

void JsonValue::remove(const QString& key) {
    if (!isObject()) return;
    std::vector<Member> all = members();
    std::erase_if(all, [&](const Member& m) { return m.first == key; });
    *this = object(std::move(all));
}

QByteArray JsonValue::toJson() const {
    if (!tree_) return QByteArrayLiteral("null");
    QByteArray out;
    tree_->appendJson(out, node_);
    return out;
}

bool JsonValue::operator==(const JsonValue& o) const {
    if (!tree_ || !o.tree_) return kind() == o.kind();
    return JsonTree::equal(*tree_, node_, *o.tree_, o.node_);
}

}  // namespace app
