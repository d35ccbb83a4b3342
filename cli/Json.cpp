/*
 * Parses a JSON text into a JsonValue tree and writes JSON string literals. ParseJson drops a
 * leading byte-order mark and hands the rest to a Parser, which walks the text once by recursive
 * descent from Value, keeping only a position into the borrowed view. Every error throws JsonError
 * with a one-based line and column. Strings are decoded into SecureString, numbers are kept as
 * their checked text rather than converted, and nesting is capped at kMaxDepth. JsonQuote and
 * AppendJsonQuoted share one escaping template for std::string and SecureString output.
 */
#include "cli/Json.h"

#include "core/Utf8.h"

#include <charconv>

namespace kvf::cli {
namespace {

// Depth counts the containers around a value: the top value is 0, so a value inside 65 nested
// arrays or objects has depth 65 and fails, which bounds the recursion.
constexpr int kMaxDepth = 64;

using kvf::core::AppendUtf8;

// Holds a view, not a copy, so the parsed text must outlive the parser.
class Parser
{
public:
    explicit Parser(std::string_view doc) : m_doc(doc) {}

    JsonValue Document()
    {
        SkipSpace();
        JsonValue value = Value(0);
        SkipSpace();
        if (m_pos != m_doc.size()) {
            Fail("unexpected text after the document");
        }
        return value;
    }

private:
    // Turns the current position into a one-based line and column. Column counts only bytes that
    // are not UTF-8 continuation bytes, i.e. characters: in "é:" the two bytes of é add one
    // column, so the ':' is at column 2.
    [[noreturn]] void Fail(std::string_view what) const
    {
        int line = 1;
        int column = 1;
        for (std::size_t i = 0; i < m_pos && i < m_doc.size(); ++i) {
            if (m_doc[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(m_doc[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        throw JsonError("Invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                        std::string(what));
    }

    bool AtEnd() const { return m_pos >= m_doc.size(); }
    // Returns '\0' past the end, which matches no token the callers look for, so end of input
    // falls into their ordinary error paths.
    char Peek() const { return AtEnd() ? '\0' : m_doc[m_pos]; }

    // Only the four JSON whitespace characters are skipped; anything else, such as a form feed, is
    // left to fail as unexpected.
    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++m_pos;
        }
    }

    // The AtEnd test keeps the '\0' that Peek returns at the end from ever counting as a match.
    void Expect(char c)
    {
        if (Peek() != c || AtEnd()) {
            Fail(std::string("expected '") + c + "'");
        }
        ++m_pos;
    }

    // Compares the whole word, so a truncated "tru" or a misspelt "nul" fails; in "trueish" the
    // rest is left to fail later.
    void Literal(std::string_view word)
    {
        if (m_doc.substr(m_pos, word.size()) != word) {
            Fail("unexpected character");
        }
        m_pos += word.size();
    }

    // Chooses the kind from the first character alone. Anything not opening an object, array,
    // string or literal is tried as a number, so an empty document fails there with "unexpected
    // character".
    JsonValue Value(int depth)
    {
        if (depth > kMaxDepth) {
            Fail("nested too deeply");
        }
        JsonValue v;
        switch (Peek()) {
        // The kind is set before Object runs because Object's duplicate check calls Find, which
        // answers only for Object values.
        case '{':
            v.kind = JsonValue::Kind::Object;
            Object(v, depth);
            break;
        case '[':
            v.kind = JsonValue::Kind::Array;
            Array(v, depth);
            break;
        case '"':
            v.kind = JsonValue::Kind::String;
            v.text = String();
            break;
        case 't':
            Literal("true");
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            break;
        case 'f':
            Literal("false");
            v.kind = JsonValue::Kind::Bool;
            break;
        // Sets no field, leaving v as default-constructed.
        case 'n':
            Literal("null");
            break;
        default:
            v.kind = JsonValue::Kind::Number;
            v.text = Number();
            break;
        }
        return v;
    }

    // Names and values go into two parallel vectors in document order, so names[i] belongs to
    // items[i].
    void Object(JsonValue& v, int depth)
    {
        Expect('{');
        SkipSpace();
        if (Peek() == '}') {
            ++m_pos;
            return;
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"') {
                Fail("expected a member name");
            }
            const std::size_t namePos = m_pos;
            std::string name(String().View()); // member names are no secret
            // Each new name is searched linearly among the earlier ones. A repeated name is an
            // error, not an overwrite.
            if (v.Find(name)) {
                // Rewinds to the name's opening quote so the error points at the duplicate rather
                // than past it.
                m_pos = namePos;
                Fail("duplicate member \"" + name + "\"");
            }
            SkipSpace();
            Expect(':');
            SkipSpace();
            JsonValue member = Value(depth + 1);
            v.names.push_back(std::move(name));
            v.items.push_back(std::move(member));
            SkipSpace();
            // A comma loops for another member, so a trailing comma before '}' fails as "expected
            // a member name".
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            Expect('}');
            return;
        }
    }

    void Array(JsonValue& v, int depth)
    {
        Expect('[');
        SkipSpace();
        if (Peek() == ']') {
            ++m_pos;
            return;
        }
        for (;;) {
            SkipSpace();
            // After a trailing comma, ']' reaches Value, is tried as a number and fails with
            // "unexpected character".
            v.items.push_back(Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            Expect(']');
            return;
        }
    }

    // Checks the JSON number grammar and returns the matched text unconverted. A leading zero ends
    // the integer part, so "01" yields "0" and the '1' fails in the caller; "-", "1." and "1e"
    // fail here.
    std::string Number()
    {
        const std::size_t start = m_pos;
        const auto digits = [&] {
            const std::size_t from = m_pos;
            while (Peek() >= '0' && Peek() <= '9' && !AtEnd()) {
                ++m_pos;
            }
            return m_pos > from;
        };
        if (Peek() == '-') {
            ++m_pos;
        }
        if (Peek() == '0') {
            ++m_pos;
        } else if (!digits()) {
            Fail("unexpected character");
        }
        if (Peek() == '.') {
            ++m_pos;
            if (!digits()) {
                Fail("expected a digit");
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_pos;
            if (Peek() == '+' || Peek() == '-') {
                ++m_pos;
            }
            if (!digits()) {
                Fail("expected a digit");
            }
        }
        return std::string(m_doc.substr(start, m_pos - start));
    }

    // The length is checked first so from_chars never reads past the view. All four characters
    // must be consumed, so "12G4" fails after parsing only "12".
    unsigned Hex4()
    {
        unsigned value = 0;
        if (m_pos + 4 > m_doc.size()) {
            Fail("incomplete \\u escape");
        }
        const auto* first = m_doc.data() + m_pos;
        const auto [end, ec] = std::from_chars(first, first + 4, value, 16);
        if (ec != std::errc() || end != first + 4) {
            Fail("bad \\u escape");
        }
        m_pos += 4;
        return value;
    }

    // ASCII bytes are copied one at a time and escapes are decoded. Raw bytes below 0x20 are
    // refused, as JSON requires.
    core::SecureString String()
    {
        Expect('"');
        core::SecureString out;
        for (;;) {
            if (AtEnd()) {
                Fail("unterminated string");
            }
            const auto c = static_cast<unsigned char>(m_doc[m_pos]);
            if (c == '"') {
                ++m_pos;
                return out;
            }
            if (c < 0x20) {
                Fail("control character in a string");
            }
            if (c == '\\') {
                ++m_pos;
                Escape(out);
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++m_pos;
                continue;
            }
            // Bytes of 0x80 and above are copied as one whole sequence once NextUtf8 accepts it; a
            // bad sequence fails the parse.
            out += Utf8Sequence();
        }
    }

    void Escape(core::SecureString& out)
    {
        const char e = Peek();
        if (AtEnd()) {
            Fail("unterminated string");
        }
        ++m_pos;
        switch (e) {
        case '"':
            out += '"';
            return;
        case '\\':
            out += '\\';
            return;
        case '/':
            out += '/';
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            // Steps back so the reported position is the bad escape letter itself.
            --m_pos;
            Fail("bad escape");
        }
        char32_t c = Hex4();
        if (c >= 0xDC00 && c <= 0xDFFF) {
            Fail("lone low surrogate");
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (m_doc.substr(m_pos, 2) != "\\u") {
                Fail("lone high surrogate");
            }
            m_pos += 2;
            const char32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) {
                Fail("lone high surrogate");
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, c);
    }

    // One multi-byte UTF-8 character, checked: no overlong forms, surrogates or values past U+10FFFF.
    std::string_view Utf8Sequence()
    {
        const std::size_t start = m_pos;
        if (!kvf::core::NextUtf8(m_doc, m_pos)) {
            Fail("invalid UTF-8");
        }
        return m_doc.substr(start, m_pos - start);
    }

    std::string_view m_doc;
    std::size_t m_pos = 0;
};

template <typename Out> void AppendQuoted(Out& out, std::string_view utf8)
{
    constexpr char kHex[] = "0123456789abcdef";
    // Reserves for the usual case of no escapes: the input plus two quotes.
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

} // namespace

std::string JsonQuote(std::string_view utf8)
{
    std::string out;
    AppendQuoted(out, utf8);
    return out;
}

void AppendJsonQuoted(core::SecureString& out, std::string_view utf8)
{
    AppendQuoted(out, utf8);
}

// Returns the first member with that name, or null for a non-object or a missing name; the parser
// refuses duplicates, so the first match is the only one.
const JsonValue* JsonValue::Find(std::string_view name) const
{
    if (kind != Kind::Object) {
        return nullptr;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return &items[i];
        }
    }
    return nullptr;
}

std::string_view KindName(JsonValue::Kind kind)
{
    switch (kind) {
    case JsonValue::Kind::Null:
        return "null";
    case JsonValue::Kind::Bool:
        return "a boolean";
    case JsonValue::Kind::Number:
        return "a number";
    case JsonValue::Kind::String:
        return "a string";
    case JsonValue::Kind::Array:
        return "an array";
    case JsonValue::Kind::Object:
        return "an object";
    }
    // Reached only if kind holds a value outside the enumerators.
    return "?";
}

JsonValue ParseJson(std::string_view document)
{
    // A byte-order mark, as some editors put before UTF-8 text, is no part of the document.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (document.substr(0, kBom.size()) == kBom) {
        document.remove_prefix(kBom.size());
    }
    // The temporary parser lives until the full expression ends, so its view of document stays
    // valid while it parses.
    return Parser(document).Document();
}

} // namespace kvf::cli
