#pragma once
// The client through which the Lumo configuration dialog talks to a Lumo service instance: one
// process-wide TCP connection, kept open while exchanges succeed, and one operation per command
// of the Lumo line protocol. Every operation makes up to 5 tries (a failed try closes the
// connection); each connect and each wait for a reply piece is bounded by 5 s.
//
// The connect gate: connecting is allowed until 11 connection attempts in a row have failed;
// from then on every operation fails at once, without network traffic, until the dialog sets
// the target again.
//
// The waits add up to minutes against a host that does not answer, and the window's thread also
// runs call registration: the dialog runs its operations on the client's worker thread
// (LumoPost), never on its own. The connection and the gate belong to one thread at a time: the
// worker while it runs jobs (a test may call the operations directly while it is idle).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv {

// The start-up makes the client and starts its worker; the shut-down gives up the jobs not yet
// done, ends the one running (at its next wait) and joins the worker, then closes the connection.
void LumoNetPolInit();
void LumoNetPolDone();

// Set to give a job up: its operations then fail at their next wait (at once, or after a connect
// under way, at most 5 s), and nothing more goes out.
using TLumoCancel = std::shared_ptr<std::atomic<bool>>;
// Runs job on the worker after the jobs posted before it. GUI thread; the job reports back to it
// by a queued call of its own.
void LumoPost(std::function<void()> job, TLumoCancel cancel);

// The dialog's opening: connecting is allowed again, and the next connection goes there.
void LumoSetTarget(const std::string& host, std::uint16_t port);

// "~~LUMORD": the record (len bytes; the reply must announce exactly len).
bool LumoReadConfig(std::uint8_t* record, std::size_t len);
// "~~LUMOWR", the length, the record: the reply "OK".
bool LumoWriteConfig(const std::uint8_t* record, std::size_t len);
// The connection test of a source kind (0 serial, 1 TCP client, 2 TCP server, 3 FTP client,
// 4 FTP server): its start ("OK"), and its status as the service wrote it (Windows-1250;
// empty: none yet, or the exchange failed).
bool LumoTestStart(std::uint8_t source);
std::string LumoTestStatus(std::uint8_t source);
// "DATACNT": the bytes waiting in the instance's ring buffer; 0 after a failure.
std::int64_t LumoDataCount();

// Status of the last line or block read: 0 data came, -1 not connected, -2 nothing in time.
std::int32_t LumoReadStatus();
// Connection attempts since start-up (what the gate lets through).
std::uint32_t LumoConnectAttempts();

}  // namespace orv
