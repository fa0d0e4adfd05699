// The answers given in advance to the questions the host asks during a run
// (the command's options), and whether a terminal is there to ask the rest.
// Without a terminal an unanswered question takes its default.
#pragma once

#include <optional>
#include <string>

#include "host/report_engine.h"

namespace platform {

struct Answers {
  bool terminal = false;  // standard input and error are a terminal: unanswered questions are asked there

  // The destination dialog.
  bool cancel = false;                   // --cancelar
  std::optional<std::string> destino;    // --destino (default Pantalla)
  std::optional<std::string> salida;     // --salida, the output path without extension
  std::optional<std::string> impresora;  // --impresora (default: the system's default printer)
  int copias = 1;                        // --copias
  std::optional<host::Font> fuente;      // --fuente
  bool horizontal = false;               // --horizontal

  std::optional<bool> imprimir;         // the preview's question (default: no printing)
  std::optional<bool> sigueMostrando;   // "Sigue Mostrando?" (default: yes)
  std::optional<bool> alDetenerSeguir;  // a stop message: true = go on (default: end)
};

}  // namespace platform
