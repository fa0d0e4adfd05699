// The texts of `retefuente import` and of the CSV reader under it: what a
// file's bytes, lines, cells and keys may be refused for, the options that
// say how a spreadsheet wrote the file (separator, decimal mark, dates,
// encoding, mode), and the summary of a load. Each message names the file,
// and the line and column (in characters) or the table's column where it
// tells, and what to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

// "retefuente: FILE línea L[, columna C]: WHAT" (column 0: none).
std::string csvRefusal(std::string_view file, int64_t line, int64_t column, std::string_view what);

// What a CSV file's text is refused for (the WHAT of csvRefusal).
std::string csvQuoteNeverClosed();
std::string csvTextAfterClosingQuote();
std::string csvQuoteInsideField();
std::string csvNulByte();
// `bytes` as "0xC3 0x28"; `count` how many there are.
std::string csvNotUtf8(std::string_view bytes, int count);
std::string csvByteOrderMarkInside();
std::string csvLineTooLong(size_t limit);
std::string csvFieldTooLong(size_t limit);
// A byte that the file's declared encoding does not define, and a file that
// ends inside a character of it.
std::string csvNotOfEncoding(std::string_view bytes, int count, std::string_view encoding);
std::string csvEndsInsideCharacter(std::string_view encoding);

// The file itself.
std::string csvCannotRead(std::string_view file, std::string_view why);
std::string csvIsFolder(std::string_view file);
std::string csvEmpty(std::string_view file);

// The header and the rows.
std::string importNoTable(std::string_view table, std::string_view known);
std::string importHeaderColumnWithoutName(std::string_view file, int64_t line, size_t column);
std::string importHeaderColumnTwice(std::string_view file, int64_t line, std::string_view column);
std::string importNoSuchColumn(std::string_view file, int64_t line, std::string_view table, std::string_view column,
                               std::string_view columns);
std::string importNoColumnOfTable(std::string_view file, std::string_view table);
std::string importFieldCount(std::string_view file, int64_t line, size_t fields, size_t header);
// A cell that is not what its column holds. `decimal` is the decimal mark
// in use; `dates` the date forms accepted ("AAAA-MM-DD o DD/MM/AAAA").
std::string importNotANumber(std::string_view file, int64_t line, std::string_view column, std::string_view cell,
                             char decimal);
std::string importNotAWholeNumber(std::string_view file, int64_t line, std::string_view column, std::string_view cell);
std::string importNotADate(std::string_view file, int64_t line, std::string_view column, std::string_view cell,
                           std::string_view dates);
std::string importRowRefused(std::string_view file, int64_t line, std::string_view table, std::string_view why);
// A key given twice in the file (`earlierLine` > 0) or already in the table.
std::string importDuplicateKey(std::string_view file, int64_t line, std::string_view table, std::string_view key,
                               int64_t earlierLine);
std::string importUpdateNeedsKeyColumns(std::string_view table, std::string_view keyColumns);
std::string importUpdateWithoutKey(std::string_view table);
// PRF and VSY: the run reads their first row only.
std::string importSingleRowTable(std::string_view file, int64_t line, std::string_view table, bool tableHoldsOne);
std::string importDatabaseError(std::string_view why);

// The options of import.
std::string importBadSeparator(std::string_view given);
std::string importBadDecimal(std::string_view given);
std::string importBadDateForm(std::string_view given);
std::string importBadEncoding(std::string_view given);
std::string importModesContradict();

// The summary of a load: what was done to the table, and how the file was
// read (its separator and decimal mark, and its encoding when not UTF-8).
std::string importAdded(std::string_view file, std::string_view table, int64_t rows);
std::string importReplaced(std::string_view file, std::string_view table, int64_t rows, int64_t removed);
std::string importUpdated(std::string_view file, std::string_view table, int64_t updated, int64_t added);
std::string importReadAs(char separator, char decimal, std::string_view encoding);

// Names of a separator and a decimal mark, as the summary and the help say
// them: "coma", "punto y coma", "tabulador", "punto".
std::string markName(char mark);

// retefuente import --help (without the exit statuses).
std::string importHelp();

}  // namespace texts
