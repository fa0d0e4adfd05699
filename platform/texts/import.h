// The texts of `retefuente import` and of the CSV files it reads (also the
// reference data of `init` and `demo`): its help, what it says when done, and
// each refusal of a file, naming the file, the line (and the column where it
// tells) and what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

std::string importHelp();
std::string importDone(int64_t rows, std::string_view file, std::string_view table);

// ---- The file as text: "retefuente: FILE línea N[, columna C]: WHAT".
// `column` counts characters from 1; 0 names none.
std::string csvRefusal(std::string_view file, int64_t line, int64_t column, std::string_view what);
std::string csvQuoteNeverClosed();
std::string csvTextAfterQuote();
std::string csvQuoteInsideField();
// `bytes` as "0xC3 0x28"; `count` how many they are.
std::string csvNotUtf8(std::string_view bytes, int count);
std::string csvByteOrderMark();
std::string csvNulByte();
std::string csvLineTooLong(size_t limit);
std::string csvFieldTooLong(size_t limit);
std::string csvCannotRead(std::string_view file, std::string_view why);
std::string csvIsFolder(std::string_view path);

// ---- The file as rows of a table.
// What a cell of each kind of column must hold.
enum class CellKind { Number, WholeNumber, Date };
std::string importDatabaseError(std::string_view why);
std::string importNoTable(std::string_view table, std::string_view known);
std::string importEmptyFile(std::string_view file);
std::string importHeaderUnnamed(std::string_view file, int64_t line, size_t column);
std::string importNamedTwice(std::string_view file, int64_t line, std::string_view name);
std::string importNoColumn(std::string_view file, int64_t line, std::string_view table, std::string_view name,
                           std::string_view columns);
std::string importNoColumnNamed(std::string_view file, std::string_view table);
std::string importFieldCount(std::string_view file, int64_t line, size_t fields, size_t header);
std::string importNotA(std::string_view file, int64_t line, std::string_view column, std::string_view cell,
                       CellKind kind);
std::string importRowRefused(std::string_view file, int64_t line, std::string_view table, std::string_view why);

}  // namespace texts
