#pragma once
// Conversion between the UTF-8 text of the code and the Windows-1250 bytes of every stored and
// transmitted format. The one place where either direction happens.
#include <string>
#include <string_view>

namespace orv {

// UTF-8 to Windows-1250; a character the code page lacks becomes '?', as the Windows
// conversion without best fit does. Invalid UTF-8 bytes become '?' too.
std::string ToAnsi(std::string_view utf8);

// Windows-1250 to UTF-8. The five byte values the code page leaves undefined become U+FFFD.
std::string FromAnsi(std::string_view ansi);

}  // namespace orv
