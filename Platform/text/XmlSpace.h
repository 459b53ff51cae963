#pragma once

namespace fv {

// White space as XML has it: space, tab, line feed and carriage return.
template <typename Char>
constexpr bool IsXmlSpace(Char c) {
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\r');
}

} // namespace fv
