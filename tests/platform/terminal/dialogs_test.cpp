// The windows on a terminal: the destination dialog's settings, the answers
// given in advance, asked on the terminal or taken by default.
#include "platform/terminal/dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform_host.h"

namespace {

using platform::Answers;
using platform::Dialogs;

// Stands in for the terminal: the typed string is everything the user will enter, and its end acts
// as end of input. Dialogs is given these streams to work on, so the Screen is declared before it
// and outlives it.
struct Screen {
  std::istringstream in;
  std::ostringstream out;
  explicit Screen(std::string typed = {}) : in(std::move(typed)) {}
};

// A terminal with no answers given in advance, so the questions are really asked.
Answers onTerminal() {
  Answers a;
  a.terminal = true;
  return a;
}

class DialogsTest : public ::testing::Test {
 protected:
  // The dialogs write their results into the global SYF, which would otherwise carry one test's
  // values into the next.
  void SetUp() override { host::SYF = {}; }
};

TEST_F(DialogsTest, DestinationDialogSetsEveryOutputGlobal) {
  Answers a;
  a.destino = "archivo";
  a.salida = "/tmp/retencion-dic";
  a.impresora = "Oficina";
  a.copias = 3;
  a.fuente = host::Font{"Courier New", 9, 0x0000FF, 700};
  a.horizontal = true;
  Screen s;
  Dialogs d(a, s.in, s.out);
  // Neither 0 nor 1, so the check below proves that the call wrote the response.
  uint8_t response = 7;
  d.O_GETDEV(response, "HP-Planta");
  EXPECT_EQ(response, 1);
  EXPECT_EQ(host::SYF.DESTINO.str(), "archivo") << "kept as written";
  EXPECT_EQ(host::SYF.TMPFILE.str(), "/tmp/retencion-dic");
  // GENPRINT takes the printer from the answers, while SAVPRINTER keeps the one passed to the
  // call.
  EXPECT_EQ(host::SYF.GENPRINT.str(), "Oficina");
  EXPECT_EQ(host::SYF.SAVPRINTER.str(), "HP-Planta");
  EXPECT_EQ(host::SYF.NCOPIAS, 3);
  // The flag says that a font was chosen; without one it stays 0, as the next test shows.
  EXPECT_EQ(host::SYF.SLCFONT, 1);
  EXPECT_EQ(host::SYF.TYPEFACE.str(), "Courier New");
  EXPECT_EQ(host::SYF.FONTSIZE, 9);
  EXPECT_EQ(host::SYF.FONTCOLOR, 0x0000FF);
  EXPECT_EQ(host::SYF.FONTSTYLE, 700);
  EXPECT_EQ(host::SYF.LANDSCAPE, 1);
  EXPECT_EQ(s.out.str(), "") << "nothing is asked";
}

TEST_F(DialogsTest, WithoutAnswersTheDefaultsAreTaken) {
  Screen s;
  Dialogs d(Answers{}, s.in, s.out);
  uint8_t response = 0;
  d.O_GETDEV(response, "HP-Planta");
  EXPECT_EQ(response, 1);
  EXPECT_EQ(host::SYF.DESTINO.str(), "Pantalla");
  // A bare name, relative to the working directory.
  EXPECT_EQ(host::SYF.TMPFILE.str(), "retencion");
  EXPECT_EQ(host::SYF.GENPRINT.str(), "HP-Planta") << "the default printer";
  EXPECT_EQ(host::SYF.NCOPIAS, 1);
  EXPECT_EQ(host::SYF.SLCFONT, 0);
  EXPECT_EQ(host::SYF.LANDSCAPE, 0);
}

TEST_F(DialogsTest, ACancelledDialogChangesNothing) {
  host::SYF.DESTINO = "Disco";
  host::SYF.TMPFILE = "before";
  Answers a;
  // Cancelling wins over a destination given in the same answers. The response starts at 1 so that
  // the 0 is seen to be written.
  a.cancel = true;
  a.destino = "Archivo";
  Screen s;
  Dialogs d(a, s.in, s.out);
  uint8_t response = 1;
  d.O_GETDEV(response, "HP");
  EXPECT_EQ(response, 0);
  EXPECT_EQ(host::SYF.DESTINO.str(), "Disco");
  EXPECT_EQ(host::SYF.TMPFILE.str(), "before");
}

TEST_F(DialogsTest, DestinationAskedOnTheTerminal) {
  struct Case {
    const char* typed;
    const char* want;  // nullptr = cancelled
  };
  // Enter takes the first destination and a number picks from the list. Names match in any
  // capitals, except that Disco needs its own. "c", "cancelar" and the end of input all cancel.
  const Case cases[] = {
      {"\n", "Pantalla"},
      {"3\n", "Disco"},
      {"METAFILE\n", "METAFILE"},  // a name is kept as typed
      // 9 is not understood, nor is 'disco' ('Disco' has its capitals): asked again.
      {"9\ndisco\nDisco\n", "Disco"},
      {"Pantala\narchivo\n", "archivo"},
      {"c\n", nullptr},
      {"", nullptr},
      {"cancelar\n", nullptr},
  };
  for (const Case& c : cases) {
    // Reset for every case, because a cancelled dialog leaves DESTINO alone and the check expects
    // it empty.
    host::SYF = {};
    Screen s(c.typed);
    Dialogs d(onTerminal(), s.in, s.out);
    uint8_t response = 9;
    d.O_GETDEV(response, "HP");
    EXPECT_EQ(response, c.want ? 1 : 0) << c.typed;
    EXPECT_EQ(host::SYF.DESTINO.str(), c.want ? c.want : "") << c.typed;
    EXPECT_NE(s.out.str().find("5 MetaFile"), std::string::npos) << "the five are listed";
  }
  // The input ends after one wrong name, so the dialog explains the mistake, asks again and is
  // then cancelled. The message is what counts here, not the response.
  Screen s("Pantala\n");
  Dialogs d(onTerminal(), s.in, s.out);
  uint8_t response = 9;
  d.O_GETDEV(response, "HP");
  EXPECT_NE(s.out.str().find("'Pantala' no es un destino; los destinos son Pantalla, Impresora, Disco, Archivo y "
                             "MetaFile (Disco con mayúscula)\n"),
            std::string::npos)
      << s.out.str();
}

TEST_F(DialogsTest, SigueMostrandoTakesTheAnswerGivenOrAskedOrOk) {
  struct Case {
    const char* name;
    bool terminal;
    std::optional<bool> given;
    const char* typed;
    host::Button want;
  };
  // The order is: an answer given in advance, then what is typed, then OK. The end of input also
  // counts as OK, so the dialog cannot wait for ever.
  const Case cases[] = {
      {"no terminal, no answer: OK", false, std::nullopt, "", host::Button::Ok},
      {"answered no", false, false, "", host::Button::No},
      {"answered no wins over the terminal", true, false, "si\n", host::Button::No},
      {"typed no", true, std::nullopt, "no\n", host::Button::No},
      {"typed Enter", true, std::nullopt, "\n", host::Button::Ok},
      {"typed gibberish then n", true, std::nullopt, "quizas\nn\n", host::Button::No},
      {"end of input", true, std::nullopt, "", host::Button::Ok},
  };
  for (const Case& c : cases) {
    Answers a;
    a.terminal = c.terminal;
    a.sigueMostrando = c.given;
    Screen s(c.typed);
    Dialogs d(a, s.in, s.out);
    EXPECT_EQ(d.messageBox(host::kSigueMostrando, "E1 %    6.97", host::Icon::Information, host::Buttons::OkNo), c.want)
        << c.name;
    // This asks whether an answer was given, not whether it was yes: an optional holding false is
    // true here.
    if (c.given)
      EXPECT_EQ(s.out.str(), "") << c.name << ": answered in advance, neither asked nor shown";
    else
      EXPECT_EQ(s.out.str().rfind("[Sigue Mostrando?] E1 %    6.97\n", 0), 0u) << c.name;
  }
}

// "todos" is yes, and answers the question for the rest of the run: it is
// neither asked nor shown again. The question says what "no" does.
TEST_F(DialogsTest, TodosAnswersSigueMostrandoForTheRestOfTheRun) {
  Screen s("quizas\ntodos\nno\n");
  Dialogs d(onTerminal(), s.in, s.out);
  const auto ask = [&](const char* text) {
    return d.messageBox(host::kSigueMostrando, text, host::Icon::Information, host::Buttons::OkNo);
  };
  EXPECT_EQ(ask("E1 %    6.97"), host::Button::Ok);
  const std::string prompt =
      "(sí / no: termina la traza por el resto de la corrida / todos: sí, sin volver a preguntar; Enter = sí): ";
  EXPECT_EQ(s.out.str(), "[Sigue Mostrando?] E1 %    6.97\n" + prompt + prompt);
  EXPECT_EQ(ask("E2 %    0.00"), host::Button::Ok);
  EXPECT_EQ(ask("E3 %    1.50"), host::Button::Ok);
  EXPECT_EQ(s.out.str(), "[Sigue Mostrando?] E1 %    6.97\n" + prompt + prompt) << "neither asked nor shown again";
  // The answer is stored among the dialogs' own answers, as if it had been given in advance; that
  // is what silences the later calls.
  EXPECT_TRUE(d.answers().sigueMostrando.value_or(false));
  std::string rest;
  std::getline(s.in, rest);
  EXPECT_EQ(rest, "no") << "nothing more was read";
  // Another yes/no question is not answered by it, and takes no "todos".
  Screen other("todos\nno\n");
  Dialogs o(onTerminal(), other.in, other.out);
  EXPECT_EQ(o.messageBox("Otra pregunta?", "x", host::Icon::Question, host::Buttons::OkNo), host::Button::No);
}

TEST_F(DialogsTest, TheAnswerToSigueMostrandoIsOnlyForThatQuestion) {
  Answers a;
  a.sigueMostrando = false;
  Screen s;
  Dialogs d(a, s.in, s.out);
  // There is no terminal and the stored "no" belongs to another question, so the default OK is
  // taken.
  EXPECT_EQ(d.messageBox("Otra pregunta?", "x", host::Icon::Question, host::Buttons::OkNo), host::Button::Ok);
  EXPECT_EQ(d.messageBox("ATENCION proceso no continuado", "Fechas para el recalculo MAL DEFINIDAS ",
                         host::Icon::Question, host::Buttons::Ok),
            host::Button::Ok);
  EXPECT_NE(s.out.str().find("[ATENCION proceso no continuado] Fechas para el recalculo MAL DEFINIDAS \n"),
            std::string::npos);
}

TEST_F(DialogsTest, StopMessageAnswers) {
  struct Case {
    const char* name;
    bool terminal;
    std::optional<bool> seguir;
    const char* typed;
    host::StopAnswer want;
  };
  // Without an answer the run ends, the opposite of the trace question, where the default is to go
  // on.
  const Case cases[] = {
      {"default ends", false, std::nullopt, "", host::StopAnswer::End},
      {"--al-detener seguir", false, true, "", host::StopAnswer::Continue},
      {"--al-detener terminar", true, false, "seguir\n", host::StopAnswer::End},
      {"typed seguir", true, std::nullopt, "seguir\n", host::StopAnswer::Continue},
      {"typed Enter", true, std::nullopt, "\n", host::StopAnswer::End},
      {"end of input", true, std::nullopt, "", host::StopAnswer::End},
  };
  for (const Case& c : cases) {
    Answers a;
    a.terminal = c.terminal;
    a.alDetenerSeguir = c.seguir;
    Screen s(c.typed);
    Dialogs d(a, s.in, s.out);
    EXPECT_EQ(d.stopMessage("no such table: EMPX "), c.want) << c.name;
    // rfind from position 0 tests that the output starts with the text. The message is shown even
    // when the answer was given in advance, so the reason for the stop is seen in any case.
    EXPECT_EQ(s.out.str().rfind("[Detenido] no such table: EMPX \n", 0), 0u) << c.name;
  }
}

TEST_F(DialogsTest, TheClipboardIsShownWithTheNextStopMessageOnly) {
  Answers a;
  a.alDetenerSeguir = true;
  Screen s;
  Dialogs d(a, s.in, s.out);
  // The text is printed under one stop message and then no longer shown, but clipboard() still
  // returns it afterwards.
  d.setClipboard("SELECT * FROM EMP WHERE X");
  (void)d.stopMessage("syntax error");
  (void)d.stopMessage("another");
  EXPECT_EQ(s.out.str(),
            "[Detenido] syntax error\n"
            "  Consulta (copiada al portapapeles): SELECT * FROM EMP WHERE X\n"
            "[Detenido] another\n");
  EXPECT_EQ(d.clipboard(), "SELECT * FROM EMP WHERE X");
}

TEST_F(DialogsTest, ProgressIsOneStatusLineOnlyOnATerminal) {
  {
    Screen s;
    Dialogs d(onTerminal(), s.in, s.out);
    d.progressOpen("Generando Reporte");
    d.progressUserText("PEREZ GOMEZ ANA");
    d.progressUserText("RUIZ LUIS");
    d.progressClose();
    // The status line is redrawn over itself with \r. "RUIZ LUIS" is 6 characters shorter than
    // "PEREZ GOMEZ ANA", so 6 blanks wipe the rest of the old name. Closing then needs 28 blanks:
    // 19 for "Generando Reporte: " and 9 for the name.
    EXPECT_EQ(s.out.str(),
              "\rGenerando Reporte: "
              "\rGenerando Reporte: PEREZ GOMEZ ANA"
              "\rGenerando Reporte: RUIZ LUIS      "
              "\r" +
                  std::string(28, ' ') + "\r");
  }
  {
    Screen s;
    Dialogs d(Answers{}, s.in, s.out);
    d.progressOpen("Generando Reporte");
    d.progressUserText("PEREZ GOMEZ ANA");
    d.progressClose();
    // Without a terminal nothing is written, so redirected output is not filled with status lines.
    EXPECT_EQ(s.out.str(), "");
  }
}

// Once the selection is known the line shows the employees done of the
// selected ones and, from the second place on, the time left at the rate
// since the first place seen: the rest of the employees at the seconds per
// employee so far, rounded up.
TEST_F(DialogsTest, ProgressShowsTheEmployeesDoneAndTheTimeLeft) {
  Screen s;
  Dialogs d(onTerminal(), s.in, s.out);
  std::chrono::steady_clock::time_point now{};
  // The lambda reads now by reference, so the test moves the time by adding to it and does not
  // have to wait.
  d.setClock([&] { return now; });
  d.progressOpen("Generando Reporte");
  struct Step {
    std::chrono::milliseconds after;
    size_t done, total;
    const char* name;
    const char* line;
  };
  using std::chrono::milliseconds;
  // Ten employees in 2 s are 0.2 s each, and 290 * 0.2 = 58 s. At 299 the last one takes 0.2 s,
  // shown as 1 s. In the second selection 99,999 s are 27 h 46 min, with the odd seconds dropped,
  // and 1000 employees in 3 s leave 99,000 * 0.003 = 297 s, or 4 min 57 s.
  const Step steps[] = {
      {milliseconds(0), 0, 300, "PEREZ ANA", "Generando Reporte: 0 de 300 empleados: PEREZ ANA"},
      {milliseconds(2000), 10, 300, "RUIZ LUIS", "Generando Reporte: 10 de 300 empleados, faltan 58 s: RUIZ LUIS"},
      {milliseconds(2000), 20, 300, "", "Generando Reporte: 20 de 300 empleados, faltan 56 s"},
      {milliseconds(55'800), 299, 300, "ZEA", "Generando Reporte: 299 de 300 empleados, faltan 1 s: ZEA"},
      // A new selection starts the rate again.
      {milliseconds(0), 0, 100'000, "A", "Generando Reporte: 0 de 100000 empleados: A"},
      {milliseconds(1000), 1, 100'000, "B", "Generando Reporte: 1 de 100000 empleados, faltan 27 h 46 min: B"},
      {milliseconds(1000), 2, 100'000, "C", "Generando Reporte: 2 de 100000 empleados, faltan 27 h 46 min: C"},
      {milliseconds(1000), 1000, 100'000, "D", "Generando Reporte: 1000 de 100000 empleados, faltan 4 min 57 s: D"},
  };
  for (const Step& step : steps) {
    now += step.after;
    s.out.str("");
    d.progressUserText(step.name, platform::Progress{step.done, step.total});
    const std::string shown = s.out.str();
    // A line shorter than the one before is padded with blanks to cover it, so these are cut off
    // before comparing.
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), std::string("\r") + step.line) << step.line;
  }
  s.out.str("");
  // A total of zero drops the count and the time left, so no rate is worked out from it.
  d.progressUserText("SIN SELECCION", platform::Progress{0, 0});
  EXPECT_EQ(s.out.str().rfind("\rGenerando Reporte: SIN SELECCION", 0), 0u) << "no selection: the name alone";
}

// The time the user takes to answer a question is not the run's: it is left
// out of the rate.
TEST_F(DialogsTest, TheTimeLeftLeavesOutTheTimeTakenToAnswer) {
  Screen s("si\n");
  Dialogs d(onTerminal(), s.in, s.out);
  using std::chrono::seconds;
  std::chrono::steady_clock::time_point now{};
  std::vector<std::chrono::steady_clock::time_point> asked;  // the clock while a question waits
  // Times queued in asked are handed out first, one per call, and after that the clock returns
  // now. This lets the time jump while messageBox is waiting, which the test could not do from
  // outside.
  d.setClock([&] {
    if (asked.empty()) return now;
    const auto t = asked.front();
    asked.erase(asked.begin());
    return t;
  });
  d.progressOpen("T");
  d.progressUserText("A", platform::Progress{0, 100});
  now += seconds(1);
  s.out.str("");
  d.progressUserText("B", platform::Progress{1, 100});
  // One employee took 1 s, so the other 99 need 99 s, or 1 min 39 s.
  EXPECT_EQ(s.out.str().rfind("\rT: 1 de 100 empleados, faltan 1 min 39 s: B", 0), 0u) << s.out.str();
  // The two entries are the readings before and after the answer, so the wait counts as 30 s. The
  // queue is used up by then and the next reading is now again.
  asked = {now, now + seconds(30)};  // the answer comes 30 s later
  (void)d.messageBox(host::kSigueMostrando, "E2", host::Icon::Information, host::Buttons::OkNo);
  // Of these 31 s, 30 went to the question and 1 to the work. Two employees in 2 s leave 98 s, or
  // 1 min 38 s; with the wait counted it would be 16 s each and over 26 minutes.
  now += seconds(31);
  s.out.str("");
  d.progressUserText("C", platform::Progress{2, 100});
  EXPECT_EQ(s.out.str().rfind("\rT: 2 de 100 empleados, faltan 1 min 38 s: C", 0), 0u) << s.out.str();
}

TEST_F(DialogsTest, AMessageClearsTheStatusLineFirst) {
  Screen s;
  Dialogs d(onTerminal(), s.in, s.out);
  d.progressOpen("T");
  d.progressUserText("AB");
  d.notice("El reporte quedo en retencion.pdf");
  // "T: AB" is five characters, so five blanks and a return clear it before the notice, which
  // would otherwise be mixed with what is left of the line.
  EXPECT_EQ(s.out.str(), "\rT: \rT: AB\r     \rEl reporte quedo en retencion.pdf\n");
}

TEST_F(DialogsTest, PrintQuestion) {
  struct Case {
    bool terminal;
    std::optional<bool> given;
    const char* typed;
    bool want;
  };
  // Printing needs a clear yes: Enter, the end of input and a missing terminal all mean no. A "no"
  // given in advance holds even with "si" waiting in the input.
  const Case cases[] = {
      {false, std::nullopt, "", false},   {false, true, "", true},           {true, false, "si\n", false},
      {true, std::nullopt, "si\n", true}, {true, std::nullopt, "\n", false}, {true, std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    Answers a;
    a.terminal = c.terminal;
    a.imprimir = c.given;
    Screen s(c.typed);
    Dialogs d(a, s.in, s.out);
    EXPECT_EQ(d.askPrint("retencion.pdf"), c.want) << c.typed;
  }
}

TEST_F(DialogsTest, DestinationGivenIsKeptAsWritten) {
  // "disco" is refused when typed on a terminal, and "Nube" is not in the list at all. A
  // destination given in advance skips that check and is stored as it stands, with response 1.
  for (const char* given : {"disco", "ARCHIVO", "Nube"}) {
    host::SYF = {};
    Answers a;
    a.destino = given;
    Screen s("");
    Dialogs d(a, s.in, s.out);
    uint8_t response = 9;
    d.O_GETDEV(response, "HP");
    EXPECT_EQ(response, 1);
    EXPECT_EQ(host::SYF.DESTINO.str(), given);
  }
}

}  // namespace
