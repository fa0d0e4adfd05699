#include "base/exempt_income.h"

#include "output/trace_log.h"
#include "rules/caps.h"
#include "run/parameters.h"

namespace srfsm {

void VerPorcExc(Run& run) {
  // wPrcExn12$ is left as it is here: an employee for whom the routine stops
  // early keeps the fraction of the last employee that set it.
  run.wPrcExn = 0;
  run.wPrcExn11 = 0;
  if (!(run.PRF.Prc_RentaExn > 0)) return;
  run.wPrcExn = run.PRF.Prc_RentaExn / 100;
  if (!(run.PrfFechaCorte > 0)) return;
  run.wPrcExn12 = run.wPrcExn;
  readParameter(run, P::RetExcAnt);  // held divided by 100
  run.wPrcExn11 = run.PrfRetExcAnt;
  if (run.tracing())
    TraceLine(run)
        .text("VerPorcExc PrfRetExcAnt ")
        .real(run.PrfRetExcAnt)
        .text(" wPrcExn$ ")
        .real(run.wPrcExn)
        .text(" wPrcExn11$ ")
        .real(run.wPrcExn11)
        .text(" wPrcExn12$ ")
        .real(run.wPrcExn12)
        .write();
}

void verBaseExc(Run& run) {
  run.wDedTIKtotal = run.wDedTIK;
  run.BaseExn = run.LOC.BASEVLR - run.wDedObl - run.wDedTIKtotal - run.wDed;
  run.BaseExn11 = run.W_VLR11 - run.wDedObl11 - run.wDed11;
  run.BaseExn12 = run.W_VLR12 - run.wDedObl12 - run.wDed12;

  // Only the first character is kept: the default "No" is the letter "N".
  readParameter(run, P::RetTipoBaseExn);
  if (run.RetTipoBaseExn.is("S")) {
    run.BaseExn = run.LOC.BASEVLR;
    run.BaseExn11 = run.W_VLR11;
    run.BaseExn12 = run.W_VLR12;
  } else if (run.RetTipoBaseExn.is("T")) {
    // The food-ticket deduction is always monthly; this turns it into a
    // window total, as the other figures are in mode S.
    run.wDedTIKtotal = run.wDedTIK * run.Denom_1;
    run.BaseExn = run.LOC.BASEVLR - run.wDedObl - run.wDedTIKtotal - run.wDed;
  }
  if (run.tracing())
    TraceLine(run)
        .text("verBaseExc BaseExn$ ")
        .real(run.BaseExn)
        .text(" BaseExn11$ ")
        .real(run.BaseExn11)
        .text(" RetTipoBaseExn ")
        .raw(run.RetTipoBaseExn)
        .text(" BaseExn12$ ")
        .real(run.BaseExn12)
        .text(" LOC:BASEVLR ")
        .real(run.LOC.BASEVLR)
        .text(" wDedObl$ ")
        .real(run.wDedObl)
        .text(" wDedTIKtotal$ ")
        .real(run.wDedTIKtotal)
        .text(" wDed$ ")
        .real(run.wDed)
        .text(" wDedTIK$ ")
        .real(run.wDedTIK)
        .text(" wDed11$ ")
        .real(run.wDed11)
        .text(" wDed12$ ")
        .real(run.wDed12)
        .write();
}

void calculaSalExc(Run& run) {
  run.SalExcento = run.BaseExn * run.wPrcExn;
  run.SalExcento11 = run.BaseExn11 * run.wPrcExn11;
  run.SalExcento12 = run.BaseExn12 * run.wPrcExn12;
  if (run.tracing())
    TraceLine(run)
        .text("calculaSalExc Excento ")
        .real(run.SalExcento)
        .text(" LOC:BASEVLR ")
        .real(run.LOC.BASEVLR)
        .text(" Obligatorias ")
        .real(run.wDedObl)
        .text(" % exc ")
        .real(run.wPrcExn)
        .text(" RPT:Deducible ")
        .field(run.RPT.DEDUCIBLE)
        .text(" SalExcento11$ ")
        .real(run.SalExcento11)
        .text(" SalExcento12$ ")
        .real(run.SalExcento12)
        .text(" RetSemNPorc ")
        .raw(run.RetSemNPorc)
        .write();

  // The lines " Excento N " and " Excento Total " show RPT:SLR_EXN before the
  // pipeline fills it for this employee, that is, as the previous employee
  // left it.
  if (run.RetSemNPorc.is("N")) {
    run.SalExcento = run.LOC.BASEVLR * run.wPrcExn - run.wDedObl;
    if (run.tracing())
      TraceLine(run)
          .text(" Excento N ")
          .field(run.RPT.SLR_EXN)
          .text(" LOC:BASEVLR ")
          .real(run.LOC.BASEVLR)
          .text(" Obligatorias ")
          .real(run.wDedObl)
          .text(" % exc ")
          .real(run.wPrcExn)
          .text(" Por RetSemNPorc ")
          .raw(run.RetSemNPorc)
          .write();
  } else if (run.RetSemNPorc.is("T")) {
    run.SalExcento = run.LOC.BASEVLR * run.wPrcExn;
    if (run.tracing())
      TraceLine(run)
          .text(" Excento Total ")
          .field(run.RPT.SLR_EXN)
          .text(" LOC:BASEVLR ")
          .real(run.LOC.BASEVLR)
          .text(" Sin Obligatorias ")
          .text(" % exc ")
          .real(run.wPrcExn)
          .text(" Por RetSemNPorc ")
          .raw(run.RetSemNPorc)
          .write();
  } else if (run.RetSemNPorc.is("B")) {
    VerTope(run);
  }
}

void VerTope(Run& run) {
  readParameter(run, P::RetTopeExn);
  if (run.tracing())
    TraceLine(run)
        .text(" Inicia VerTope RetTopeExn ")
        .real(run.PrfTopeExn)
        .text(" BaseExn$ ")
        .real(run.BaseExn)
        .text(" PrfFechaCorte ")
        .date(run.PrfFechaCorte)
        .text(" SalExcento11$ ")
        .real(run.SalExcento11)
        .text(" SalExcento12$ ")
        .real(run.SalExcento12)
        .text(" SalExcento$ ")
        .real(run.SalExcento)
        .text(" PrfTopeExn ")
        .real(run.PrfTopeExn)
        .write();
  if (!(run.PrfTopeExn > 0)) return;
  if (!(run.BaseExn > 0)) return;

  if (run.PrfFechaCorte > 0) {
    readParameter(run, P::RetTpTopeExn);
    if (run.RetTpTopeExn.is("A")) {
      run.SalExcento12 = applyCap(run.SalExcento12, run.PrfTopeExn);
      run.basecomparar = (run.SalExcento11 + run.SalExcento12) / 2;
    } else if (run.RetTpTopeExn.is("U")) {
      run.SalExcento12 = applyCap(run.SalExcento12, run.PrfTopeExn);
      run.basecomparar = run.SalExcento11 + run.SalExcento12;
    } else if (run.RetTpTopeExn.is("D")) {
      // A RetTopeExn2 that is not set caps the second segment at 0.
      readParameter(run, P::RetTopeExn2);
      if (run.tracing())
        TraceLine(run)
            .text(" SalExcento11$ ")
            .real(run.SalExcento11)
            .text(" SalExcento12$ ")
            .real(run.SalExcento12)
            .text(" PrfTopeExn ")
            .real(run.PrfTopeExn)
            .text(" PrfTopeExn2 ")
            .real(run.PrfTopeExn2)
            .text(" Denombase11$ ")
            .real(run.Denombase11)
            .text(" Denombase21$ ")
            .real(run.Denombase21)
            .write();
      // In mode S the segments are window totals: the monthly caps become
      // caps for the months of each segment.
      if (modeS(run)) {
        run.PrfTopeExn = run.PrfTopeExn * run.Denombase11;
        run.PrfTopeExn2 = run.PrfTopeExn2 * run.Denombase21;
      }
      run.SalExcento11 = applyCap(run.SalExcento11, run.PrfTopeExn);
      run.SalExcento12 = applyCap(run.SalExcento12, run.PrfTopeExn2);
      run.basecomparar = run.SalExcento11 + run.SalExcento12;
      if (run.tracing())
        TraceLine(run)
            .text(" SalExcento11$ ")
            .real(run.SalExcento11)
            .text(" SalExcento12$ ")
            .real(run.SalExcento12)
            .text(" PrfTopeExn ")
            .real(run.PrfTopeExn)
            .text(" PrfTopeExn2 ")
            .real(run.PrfTopeExn2)
            .text(" basecomparar$ ")
            .real(run.basecomparar)
            .write();
    } else {
      run.basecomparar = (run.SalExcento11 + run.SalExcento12) / 2;
      run.basecomparar = applyCap(run.basecomparar, run.PrfTopeExn);
    }
    // With a cut day the exempt income of the whole window is replaced by the
    // value combined from the two segments.
    run.SalExcento = run.basecomparar;
  } else {
    run.SalExcento = applyCap(run.SalExcento, run.PrfTopeExn);
  }

  // Without a cut day RetTpTopeExn and basecomparar$ show what the last call
  // that set them left.
  if (run.tracing())
    TraceLine(run)
        .text(" Fin VerTope Excento Total ")
        .real(run.SalExcento)
        .text(" LOC:BASEVLR ")
        .real(run.LOC.BASEVLR)
        .text(" tipo Tope : RetTpTopeExn ")
        .raw(run.RetTpTopeExn)
        .text(" % exc ")
        .real(run.wPrcExn)
        .text(" basecomparar$ ")
        .real(run.basecomparar)
        .text(" SalExcento11$ ")
        .real(run.SalExcento11)
        .text(" SalExcento12$ ")
        .real(run.SalExcento12)
        .text(" tope RetTopeExn ")
        .real(run.PrfTopeExn)
        .write();
}

}  // namespace srfsm
