#pragma once
// The engine words of the client protocol: the rest of a "~~POL" line names one engine operation
// and carries its arguments, with no separator (~~POLRECSTR005 starts recording on channel 5). The
// word is the first of the table that begins the text; it calls its operation and replies "OK", a
// number, or "ERROR" (an unknown word, or a refusal that the word reports).
//
// Arguments follow the word directly and are read with StrToInt64Val: N3 from its first three
// characters, N3b from the next three, T (text) from the fourth character on, NR from all of it.
// Range checks are the operations': a channel outside 1-256 or an unknown module does nothing and
// the word still answers "OK". Numbers that do not fit the operation's width are passed as 0, which
// no operation takes, rather than wrapping onto a valid number.
#include <string>
#include <string_view>

namespace orv {

// Runs on the session thread of the client; the operations carry their own locking.
std::string ExecEngineCommand(std::string_view words);

}  // namespace orv
