// The codes RESULTADOS stores for each employee of a run: RESULTADO, what
// became of the employee, and MOTIVO, why it was not posted or not updated.
// They are data, the same in every language; the texts a user reads for
// them are in platform/texts/corridas.h.
#pragma once

#include <string_view>

namespace platform::result {

// RESULTADO
inline constexpr std::string_view kPosted = "liquidado";            // on the report
inline constexpr std::string_view kLeftOut = "excluido";            // left out by a rule of the procedure
inline constexpr std::string_view kNotCalculated = "no calculado";  // no result: an error, or the run ended

// MOTIVO of a posted employee (blank: posted and its record written)
inline constexpr std::string_view kNotUpdated = "no_actualiza";             // the policy keeps its record as it is
inline constexpr std::string_view kUpdateFailed = "actualizacion_fallida";  // the write of its record failed
// MOTIVO of an employee left out
inline constexpr std::string_view kHiredAfterPeriod = "ingreso_posterior";
inline constexpr std::string_view kKeptInProcedure1 = "procedimiento_1";
inline constexpr std::string_view kTooFewDays = "pocos_dias";
inline constexpr std::string_view kDuplicateCode = "codigo_repetido";
inline constexpr std::string_view kCodeTooLong = "codigo_largo";
inline constexpr std::string_view kNoRow = "sin_registro";
// MOTIVO of an employee not calculated
inline constexpr std::string_view kNoIncome = "sin_ingresos";
inline constexpr std::string_view kInvalidDivisor = "divisor_invalido";
inline constexpr std::string_view kOtherError = "error_calculo";
inline constexpr std::string_view kNoUvtValue = "sin_uvt";
inline constexpr std::string_view kRunEnded = "corrida_terminada";
inline constexpr std::string_view kNotStored = "no_guardado";
inline constexpr std::string_view kRowUnreadable = "registro_ilegible";

// CLASE and ESTADO of CORRIDAS
inline constexpr std::string_view kDirect = "directa";
inline constexpr std::string_view kDraft = "borrador";
inline constexpr std::string_view kRunning = "en curso";
inline constexpr std::string_view kFinished = "terminada";
inline constexpr std::string_view kStopped = "detenida";
inline constexpr std::string_view kApproved = "aprobada";
inline constexpr std::string_view kDiscarded = "descartada";

}  // namespace platform::result
