#pragma once
// A billed call as a row of `rozmowy`, its recording as a row of `nagrania` (joined by the
// 36-character recording key), and the statement that looks a caller's number up in `kontakty`.
// These only prepare a query; the caller runs it, holding DatabaseLock for the inserts.
//
// Every value is a bound parameter: text goes to the server as the record's Windows-1250 bytes,
// cut to its column's width first, so an over-long name can neither break the insert under a
// strict sql_mode nor change the statement.
#include <cstdint>
#include <string>
#include <string_view>

#include "billing/USqlConnection.h"
#include "core/URozRecEx.h"

namespace orv {

// The insert into rozmowy: the 45 columns after id with :Par00 to :Par2C.
extern const char kInsertCallSql[];
// The insert into nagrania.
inline constexpr char kInsertRecordingSql[] =
    "INSERT INTO nagrania (idnagr,nagranie) VALUES (:Par0,:Par1);";

// Every space deleted.
std::string StripBlanks(std::string_view text);
// Hours, minutes and seconds, each at least two digits, joined by ":" (3,725 -> "01:02:05").
std::string SecondsToSqlTime(std::uint32_t seconds);
// A number for a FLOAT or DOUBLE column: 0 above 1,000,000 or below -1,000,000 and below 0.001
// (negative values included); otherwise the shortest decimal text that reads back as the same
// value, with a full stop, never an exponent. The float form is the shortest for the float.
std::string FloatToSqlText(double value);
std::string FloatToSqlText(float value);

// Sets the query's text to the rozmowy insert and its 45 parameters from the record.
void InsertCallRecord(TSqlQuery& query, const TRozRecEx& record);
// When the record has audio (RecSize neither 0 nor all ones) and RecordingBlobStream holds bytes,
// sets the query's text to the nagrania insert with the key and the stream's whole content and
// returns true. Otherwise leaves the query untouched and returns false: nothing to run.
[[nodiscard]] bool InsertRecordingBlob(TSqlQuery& query, const TRozRecEx& record);

// The statement that selects the id of the kontakty rows with the number in one of the columns
// telf1 to telf4, telk1 to telk4, fax1, fax2: a number of up to five characters (an extension)
// compared exactly; a longer one as the digits it holds (one leading "0" dropped unless "00"
// starts it) anywhere in the column. The number or the pattern is a bound parameter. number is
// UTF-8 text; it is compared as its Windows-1250 bytes.
TSqlStatement BuildContactLookupQuery(std::string_view number);

}  // namespace orv
