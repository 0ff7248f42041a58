#pragma once
// Stand-in until the ISDN call table is built.
namespace orv {
// Frees every TEI entry and call slot of all 256 channels and clears the line call flags.
void ClearIsdnCallTables();
}
