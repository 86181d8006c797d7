#pragma once
// The printed lists: a title block with the organisation's name and a date, then one line of four
// columns per row of a table, on the current printer.
#include <array>
#include <functional>
#include <string>

#include "platform/dataset.h"

// The four printed columns of the current row.
using ReportColumns = std::function<std::array<std::string, 4>()>;

// Prints every row of `rows`, from the first, under the title block with `date`; leaves `rows` on
// its last row. A printer that cannot print, or a job the print system refuses, gets a notice
// instead: nothing is printed and `rows` stays where it was.
void PrintList(plat::Dataset& rows, const std::string& date, const ReportColumns& columns);

// The check-ins of the current session under its stored date; a session without check-ins gets a
// notice instead.
void PrintSessionCheckins();

// Every member, in the table's order, under today's date.
void PrintMemberList();
