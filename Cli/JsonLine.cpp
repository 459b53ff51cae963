/*
 * Builds a JSON object by appending to text_, which starts as the opening brace. Each add writes
 * its key through addKey and its value right after it; str() puts the closing brace on a copy, so
 * more keys can follow. Repeated keys are not detected.
 */
#include "JsonLine.h"

#include "text/CodePages.h"

#include <cstdio>

namespace fv::cli {

namespace {

void AppendQuoted(std::string& out, std::string_view utf8) {
    out.push_back('"');
    for (char c : utf8) {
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
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

} // namespace

void JsonLine::addKey(std::string_view key) {
    // text_ holds only the brace before the first key, so the comma starts with the second: {"a":1
    // and then ,"b":2.
    if (text_.size() > 1)
        text_.push_back(',');
    AppendQuoted(text_, key);
    text_.push_back(':');
}

JsonLine& JsonLine::add(std::string_view key, std::u16string_view text) {
    return addUtf8(key, utf8Encode(text));
}

JsonLine& JsonLine::addUtf8(std::string_view key, std::string_view text) {
    addKey(key);
    AppendQuoted(text_, text);
    return *this;
}

JsonLine& JsonLine::add(std::string_view key, long long number) {
    addKey(key);
    text_ += std::to_string(number);
    return *this;
}

JsonLine& JsonLine::addNull(std::string_view key) {
    addKey(key);
    text_ += "null";
    return *this;
}

} // namespace fv::cli
