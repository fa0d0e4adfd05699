// The employees a selection on a server brought (pg_selection.h): for
// each, its place in EMP (FILA), its code and its whole row, kept compact
// (the texts without trailing blanks in one buffer, some 150 bytes an
// employee where the host's record takes 600), so that the selection of a
// payroll of 100,000 employees takes some 15 MB. read() gives a row as the
// host's record, as the SQLite selection reads it at each fetch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

namespace platform {

// Why a selected employee is not calculated.
enum class ServerSkip { RepeatedCode, CodeTooLong };

class ServerRows {
 public:
  // The texts of a row of EMP, in the record's order.
  enum Text {
    kEmpleado,
    kApellidos,
    kNombres,
    kTipoNom,
    kClaseNom,
    kProcedimto,
    kCentroCosto,
    kTipoSalario,
    kEstado,
    kIndPLiq,
    kTexts
  };
  // Its other values, already made safe (a damaged one is 0).
  struct Values {
    int32_t F_ANTIGUEDAD = 0;
    double PORC_RETENCION = 0;
    double PRC_PRESTACIONAL = 0;
  };

  // Adds a row at the end.
  void add(int64_t fila, const std::array<std::string_view, kTexts>& texts, const Values& values);
  // Puts the rows in FILA order; rows of one FILA stay in the order added.
  void sortByFila();
  void setSkip(size_t i, ServerSkip why) { rows_[i].skip = why; }

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  int64_t fila(size_t i) const { return rows_[i].fila; }
  // Which add() made the row now at `i` (0 for the first).
  size_t added(size_t i) const { return rows_[i].added; }
  // EMP:EMPLEADO without trailing blanks, whole (it may be longer than the
  // record's 20 characters).
  std::string_view code(size_t i) const { return text(i, kEmpleado); }
  std::string_view text(size_t i, Text t) const;
  std::optional<ServerSkip> skip(size_t i) const { return rows_[i].skip; }
  // Fills `emp` with the row at `i`, each text cut to the record's width.
  void read(size_t i, host::EmpRecord& emp) const;

 private:
  struct Row {
    int64_t fila;
    size_t at;  // where its texts start in texts_
    size_t added;
    Values values;
    std::optional<ServerSkip> skip;
  };
  std::string texts_;  // each text as its length (4 bytes) then its bytes
  std::vector<Row> rows_;
};

}  // namespace platform
