#pragma once
// Desktop clients read any operand of a channel's script and run an assignment on it while the
// program runs ("GET[" and "SET["). A request is "[" + channel + "]" + the operand or assignment in
// its loaded form (lower case, no blanks outside quotes); it is lower-cased whole and evaluated for
// that channel exactly as a script line of the channel would be. Every failure is the one reply
// "ERROR"; nothing changes then.
//
// Secrets are never read out: "email_s_pass" (the SMTP password of the script's mail) gives
// "ERROR" to every client, and the operator key ids ("peerkey", "gl_peerkey{x}"), which log
// clients in, to a client that does not administer the site. Neither can be copied into a
// readable variable by "SET[" either. Nor may such a client point a channel's mail elsewhere: its
// recipients and its SMTP server, port, user, password and authentication switch are set only by
// an administrator, or a client could have the stored password, or a mail that carries a key id,
// sent to a place of its choosing.
#include <string>
#include <string_view>

namespace orv {

inline constexpr char kRemoteError[] = "ERROR";
inline constexpr char kRemoteOk[] = "OK";

// The value as text: integers in decimal, texts as they are, numbers in general format with up to
// 15 significant digits and the regional decimal comma ("1,5").
std::string RemoteGetVariable(std::string_view request, bool administers);
// "OK" when the assignment was done, else "ERROR".
std::string RemoteSetVariable(std::string_view request, bool administers);

}  // namespace orv
