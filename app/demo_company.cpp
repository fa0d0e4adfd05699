// The demo company "Empresa de Demostracion": who works there, what the
// payroll paid and deducted each fortnight from December 2013 to November
// 2014, and the withholding policy of its concept SRF.
//
// The figures follow Colombian payroll practice of 2014: the legal minimum
// wage (SMMLV) of 616,000 pesos, the transport allowance of 72,000 pesos for
// salaries up to two minimum wages, mandatory pension and health
// contributions of 4 % each on the salary (70 % of an integral salary), the
// pension solidarity fund from four minimum wages, service bonuses in
// December and June, overtime at the legal surcharges. Everything is made up;
// only the shape is meant to be plausible.
//
// Speed: a company of 100,000 employees is some 20 million movements. They
// are loaded in one transaction through prepared statements, twenty rows a
// statement, texts bound without a copy, each employee's rows in the order of
// the covering index of MOVIMIENTOS (employee, concept, date), so that the
// index grows at its end only. On a server the movements are streamed by
// COPY and the other tables sent thousands of rows a statement.
#include "app/demo_company.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/database.h"
#include "host/day_number.h"
#include "platform/database/pg_bulk_load.h"
#include "platform/texts/database_files.h"
#include "platform/texts/texts.h"

namespace app {

namespace {

constexpr double kSmmlv = 616000;        // salario minimo legal 2014 (Decreto 3068 de 2013)
constexpr double kTransport = 72000;     // auxilio de transporte 2014 (Decreto 3069 de 2013)
constexpr double kUvt2014 = 27485;       // the UVT of 2014 (data/uvt.csv)
constexpr double kIntegralMinimum = 13;  // an integral salary is at least 13 minimum wages
constexpr int kMonths = 12;              // December 2013 .. November 2014

// ---- A small deterministic generator (splitmix64): the same on every
// machine, unlike the standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  int64_t whole(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool chance(double p) { return uniform() < p; }
  template <typename T, size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[static_cast<size_t>(next() % N)];
  }

 private:
  uint64_t state_;
};

uint64_t employeeSeed(uint64_t seed, int64_t number) {
  Random r(seed ^ (static_cast<uint64_t>(number) * 0xD1B54A32D192ED03ull));
  return r.next();
}

double pesos(double v) { return std::round(v); }
double thousands(double v) { return std::round(v / 1000) * 1000; }

// ---- Names, ASCII only (the host's texts are cut by bytes).
constexpr std::array<const char*, 50> kSurnames = {
    "GARCIA", "RODRIGUEZ", "MARTINEZ", "LOPEZ",   "GONZALEZ", "HERNANDEZ", "PEREZ",   "SANCHEZ",   "RAMIREZ",
    "TORRES", "FLOREZ",    "DIAZ",     "GOMEZ",   "MORALES",  "VARGAS",    "ROJAS",   "CASTRO",    "ORTIZ",
    "RUIZ",   "JIMENEZ",   "MORENO",   "SUAREZ",  "HERRERA",  "MEDINA",    "AGUILAR", "CARDENAS",  "OSORIO",
    "RIOS",   "MEJIA",     "CASTANO",  "ZAPATA",  "RESTREPO", "OSPINA",    "SALAZAR", "GUTIERREZ", "PARRA",
    "CORTES", "VALENCIA",  "QUINTERO", "ARIAS",   "BETANCUR", "GIRALDO",   "MUNOZ",   "PINEDA",    "MONTOYA",
    "ACOSTA", "CABRERA",   "PATINO",   "ESCOBAR", "CARDONA"};
constexpr std::array<const char*, 20> kWomen = {
    "ANA",     "MARIA", "LUISA",   "CAROLINA",  "PAOLA",    "ANDREA",  "DIANA",  "SANDRA", "CLAUDIA",  "MONICA",
    "NATALIA", "LAURA", "JULIANA", "VALENTINA", "CATALINA", "ADRIANA", "GLORIA", "MARTHA", "PATRICIA", "LILIANA"};
constexpr std::array<const char*, 20> kMen = {
    "JUAN",  "CARLOS",   "JOSE",  "LUIS",     "JORGE",   "ANDRES", "FELIPE",    "DAVID",     "CAMILO", "SANTIAGO",
    "DIEGO", "MAURICIO", "OSCAR", "FERNANDO", "RICARDO", "JAIME",  "ALEJANDRO", "SEBASTIAN", "HERNAN", "WILLIAM"};

// ---- The payroll concepts and their groupings.
struct Concept {
  const char* code;
  const char* name;
};
constexpr Concept kConcepts[] = {
    {"SRF", "RETENCION EN LA FUENTE SEMESTRAL"},  // first row of CPT: the run's concept
    {"SUE", "SUELDO BASICO"},
    {"SIN", "SALARIO INTEGRAL"},
    {"HED", "HORAS EXTRA DIURNAS"},
    {"HEN", "HORAS EXTRA NOCTURNAS"},
    {"RNO", "RECARGO NOCTURNO"},
    {"DOM", "DOMINICALES Y FESTIVOS"},
    {"COM", "COMISIONES"},
    {"BON", "BONIFICACION SALARIAL"},
    {"VAC", "VACACIONES DISFRUTADAS"},
    {"PRI", "PRIMA DE SERVICIOS"},
    {"INC", "INCAPACIDAD ENFERMEDAD GENERAL"},
    {"AUX", "AUXILIO DE TRANSPORTE"},
    {"BNS", "BONIFICACION NO SALARIAL"},
    {"LIC", "LICENCIA NO REMUNERADA"},
    {"SAN", "SUSPENSION DISCIPLINARIA"},
    {"AUS", "AUSENCIA INJUSTIFICADA"},
    {"PEN", "APORTE PENSION OBLIGATORIA"},
    {"FSP", "FONDO DE SOLIDARIDAD PENSIONAL"},
    {"PVO", "APORTE VOLUNTARIO A PENSIONES"},
    {"AFC", "AHORRO CUENTA AFC"},
    {"SAL", "APORTE SALUD OBLIGATORIA"},
    {"MPR", "MEDICINA PREPAGADA"},
    {"TIK", "BONO DE ALIMENTACION"},
    {"PRE", "CUOTA PRESTAMO EMPRESA"},
    {"COO", "APORTE COOPERATIVA"},
    {"FEM", "AHORRO FONDO DE EMPLEADOS"},
    {"SEG", "SEGURO DE VIDA"},
    {"CAF", "DESCUENTO CAFETERIA"},
    {"EMB", "EMBARGO JUDICIAL"},
    {"RTF", "RETENCION EN LA FUENTE"},
};

struct Grouping {
  const char* code;
  std::vector<const char*> concepts;
};
const std::vector<Grouping>& groupings() {
  static const std::vector<Grouping> g = {
      {"DEVS", {"SUE", "SIN", "HED", "HEN", "RNO", "DOM", "COM", "BON", "VAC", "PRI", "INC"}},  // income
      {"DEV2", {"BNS"}},                                                                        // second income
      {"DOBL", {"PEN", "FSP", "PVO", "AFC"}},  // mandatory deductions, pensions and AFC
      {"DSAL", {"SAL"}},                       // health deductions
      {"SDED", {"MPR"}},                       // health deductible (prepaid health by payroll)
      {"TIKT", {"TIK"}},                       // food tickets
      {"BTIK", {"SUE", "SIN", "COM"}},         // food-ticket base: the salary
      {"AUSE", {"LIC", "SAN", "AUS"}},         // absences, CANTIDAD in days
  };
  return g;
}

// ---- The policy of concept SRF.
struct Parameter {
  const char* key;
  const char* value;
};
std::vector<Parameter> parameters(bool trace) {
  return {
      {"RetDebug", trace ? "1" : "0"},  // trace every employee
      {"RetDebugEmp", ""},              // blank: no single employee to trace ("No" would trace none)
      {"RetSemBas", "DEVS"},
      {"RetSemPen", "DOBL"},
      {"RetAgrupa_2", "DEV2"},
      {"RetSemPm1Ps1", "I"},  // integral salary without its benefit factor
      {"RetSemPm1Ps2", "E"},  // the employee's own factor when set
      {"RetSemPm1Ps3", "A"},  // absences reduce the divisors
      {"RetSemPm1Ps4", "A"},  // procedure 1: stays until a year of service
      {"RettopProc1", "360"},
      {"RetSemDenB", "12"},
      {"RetSemDenP", "12"},
      {"RetSemDenS", "12"},
      {"RetTipAu", "M"},
      {"RteAgrup_Cpt_Au", "AUSE"},
      {"RteTopDias", "30"},       // less than a month of service: not calculated
      {"RetSemNPorc", "B"},       // exempt income with its cap
      {"RetTopeExn", "6596400"},  // 240 UVT of 2014 a month (E.T. art. 206 num. 10)
      {"RetTopeDedObl", "S"},
      {"PrfAgr_Ded_Sl", "DSAL"},
      {"RetAgTik", "TIKT"},
      {"RetAgBaseTik", "BTIK"},
      {"RetSalTopeBas", "Legal"},
      {"RetNSalTopeBas", "13.83"},  // 310 UVT of 2014 in minimum wages (E.T. art. 387-1)
      {"RetSalTopeTik", "Legal"},
      {"RetNSalTopeTik", "1.83"},  // 41 UVT of 2014 a month in minimum wages (E.T. art. 387-1)
      {"PrfAgrup_Cpt_Sl", "SDED"},
      {"Prf:VaribSldObl", "DEDSALUD"},
      {"RetNroOtrVar", "3"},       // dependants
      {"RetTopOtrVar", "879520"},  // 32 UVT of 2014 a month (Decreto 0099 de 2013)
      {"RetMnjTopViv", "S"},
      {"RetTopViv", "2748500"},  // 100 UVT of 2014 a month (E.T. art. 119)
      {"RetAgrupBaseViv", ""},   // housing from the work variable
      {"RetTipoTopeSalud", "P"},
      {"RetPorcSalud", "100"},  // read as 1: 1 % of the window's earnings
      {"RetBaseMaxSld", "A"},
  };
}

// ---- The calendar of the window.
struct Month {
  int year, month;
  std::string mid, last;  // pay days: the 15th and the last day
};
std::vector<Month> windowMonths() {
  std::vector<Month> months;
  for (int k = 0; k < kMonths; ++k) {
    const int year = k == 0 ? 2013 : 2014;
    const int month = k == 0 ? 12 : k;
    const int64_t first = host::dayNumber(year, month, 1);
    const int64_t next = month == 12 ? host::dayNumber(year + 1, 1, 1) : host::dayNumber(year, month + 1, 1);
    months.push_back({year, month, host::isoDate(first + 14), host::isoDate(next - 1)});
  }
  return months;
}
// The ISO text of every day of the window, bound to the inserts without a copy.
const int64_t kWindowStart = host::dayNumber(2013, 12, 1);
const std::string& dayText(int64_t day) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (int64_t d = kWindowStart; d <= host::dayNumber(2014, 11, 30); ++d) t.push_back(host::isoDate(d));
    return t;
  }();
  return texts.at(static_cast<size_t>(day - kWindowStart));
}
const std::string kPrimaDecember = "2013-12-20";
const std::string kPrimaJune = "2014-06-30";

// ---- One employee.
enum class Role { Plant, Sales, Office, Technical, Management };

struct Absence {
  int month = -1;  // index of the month, -1 = none
  int days = 0;
};

struct Employee {
  std::string code, apellidos, nombres, hired, tipoNom, procedimto, centro, tipoSalario, estado, indPLiq;
  double porcRetencion = 0, prcPrestacional = 0;
  Role role = Role::Plant;
  double salary = 0;
  int64_t hireDay = 0;
  bool integral = false, transport = false, noIncome = false;
  // Monthly habits.
  int overtime = 0, nightShifts = 0, sundays = 0;  // events a month
  double commission = 0, bonus = 0, nonSalaryBonus = 0;
  double afc = 0, voluntaryPension = 0, prepaid = 0, foodTickets = 0, loan = 0, cooperative = 0, fund = 0,
         insurance = 0, garnishment = 0, cafeteria = 0;
  int loanFirst = 0, loanMonths = 0;
  Absence vacation, sick, leave, suspension, unexcused;
  // Work variables 1 (prepaid health), 2 (housing interest), 3 (dependants).
  double health = 0, housing = 0, dependants = 0;
};

// The withholding percentage of procedure 2 from a monthly base in pesos on
// the class 2014 table (E.T. art. 383), for the employees' previous
// percentages.
double percentageFor(double base) {
  const double b = base / kUvt2014;
  double tax = 0;
  if (b > 360)
    tax = (b - 360) * 0.33 + 69;
  else if (b > 150)
    tax = (b - 150) * 0.28 + 10;
  else if (b > 95)
    tax = (b - 95) * 0.19;
  return b > 0 ? std::round(tax / b * 10000) / 100 : 0;
}

// The employees who show a case the calculation treats apart, by number.
constexpr int64_t kProcedure1New = 3;       // procedure 1, hired 2014-03-01: fewer than 360 days, not updated
constexpr int64_t kProcedure1Old = 5;       // procedure 1 with years of service: updated to procedure 2
constexpr int64_t kWithoutIncome = 7;       // unpaid leave all year: "Empleado sin acumulado"
constexpr int64_t kTwentyDays = 11;         // hired 2014-11-10: below the minimum days (RteTopDias)
constexpr int64_t kNoPayrollType = 13;      // payroll type 09, not in TNM: "Empleado sin Nomina Definida"
constexpr int64_t kHighEarner = 17;         // caps of AFC, housing and dependants reached
constexpr int64_t kHiredLastDay = 21;       // hired on the last day of the period: left out
constexpr int64_t kIntegralOwnFactor = 29;  // integral salary with a benefit factor of its own (25 %)

Employee makeEmployee(uint64_t seed, int64_t number, int codeWidth) {
  Random r(employeeSeed(seed, number));
  Employee e;
  char code[32];
  std::snprintf(code, sizeof code, "E%0*lld", codeWidth, static_cast<long long>(number));
  e.code = code;
  const bool woman = r.chance(0.48);
  e.apellidos = std::string(r.pick(kSurnames)) + " " + r.pick(kSurnames);
  e.nombres = woman ? r.pick(kWomen) : r.pick(kMen);
  if (r.chance(0.4)) e.nombres += std::string(" ") + (woman ? r.pick(kWomen) : r.pick(kMen));

  const double roll = r.uniform();
  double lo, hi;
  if (roll < 0.40)
    e.role = Role::Plant, lo = 1.0, hi = 2.2;
  else if (roll < 0.58)
    e.role = Role::Sales, lo = 1.2, hi = 4.0;
  else if (roll < 0.80)
    e.role = Role::Office, lo = 1.3, hi = 7.0;
  else if (roll < 0.94)
    e.role = Role::Technical, lo = 2.5, hi = 12.0;
  else
    e.role = Role::Management, lo = 10.0, hi = 30.0;
  double multiple = std::exp(r.between(std::log(lo), std::log(hi)));
  if (e.role == Role::Plant && r.chance(0.25)) multiple = 1.0;
  e.salary = multiple <= 1.0 ? kSmmlv : thousands(multiple * kSmmlv);
  e.integral = e.salary >= kIntegralMinimum * kSmmlv && r.chance(0.75);
  static const char* const centres[] = {"CC-PLANTA", "CC-VENTAS", "CC-ADMON", "CC-TECNICA", "CC-GERENCIA"};
  e.centro = centres[static_cast<int>(e.role)];

  const int64_t windowStart = host::dayNumber(2013, 12, 1);
  const int64_t windowEnd = host::dayNumber(2014, 11, 30);
  const bool newHire = r.chance(0.08);
  if (newHire) {
    e.hireDay = r.whole(windowStart + 1, windowEnd - 5);
  } else {
    const int64_t from = host::dayNumber(1996, 1, 1);
    e.hireDay = std::max(r.whole(from, windowStart - 1), r.whole(from, windowStart - 1));  // more recent hires
  }
  e.procedimto = (newHire ? r.chance(0.6) : r.chance(0.04)) ? "1" : "2";
  e.tipoSalario = e.integral ? "I" : "B";
  e.tipoNom = e.integral ? "03" : (e.role == Role::Plant || e.role == Role::Technical) ? "02" : "01";
  e.estado = r.chance(0.015) ? "R" : "";
  e.indPLiq = r.chance(0.01) ? "0" : "1";
  e.prcPrestacional = e.integral && r.chance(0.5) ? 30 : 0;
  e.transport = !e.integral && e.salary <= 2 * kSmmlv;

  // Habits, each with its own share of the staff.
  const bool hourly = e.role == Role::Plant || e.role == Role::Technical;
  if (hourly && !e.integral && r.chance(0.75)) e.overtime = static_cast<int>(r.whole(4, 10));
  if (e.role == Role::Plant && r.chance(0.45)) e.nightShifts = static_cast<int>(r.whole(3, 8));
  if (e.role == Role::Plant && r.chance(0.2)) e.sundays = static_cast<int>(r.whole(1, 3));
  if (hourly && r.chance(0.6)) e.cafeteria = thousands(r.between(30000, 80000));
  if (e.role == Role::Sales) e.commission = r.between(0.05, 0.6);
  if ((e.role == Role::Office || e.role == Role::Technical || e.role == Role::Management) && r.chance(0.25))
    e.bonus = r.between(0.1, 0.5);
  if (e.role != Role::Plant && r.chance(0.25)) e.nonSalaryBonus = r.between(0.2, 1.0);
  if (e.salary >= 3 * kSmmlv && r.chance(0.12)) e.afc = r.between(0.05, 0.30);
  if (e.salary >= 4 * kSmmlv && r.chance(0.08)) e.voluntaryPension = r.between(0.03, 0.15);
  if (e.salary >= 3 * kSmmlv && r.chance(0.10)) e.prepaid = thousands(r.between(150000, 500000));
  if (e.salary <= 3.5 * kSmmlv && r.chance(0.45)) e.foodTickets = std::round(r.between(80000, 300000) / 10000) * 10000;
  if (r.chance(0.18)) {
    e.loan = thousands(r.between(50000, 400000));
    e.loanFirst = static_cast<int>(r.whole(0, 6));
    e.loanMonths = static_cast<int>(r.whole(6, 12));
  }
  if (r.chance(0.35)) e.cooperative = r.between(0.02, 0.05);
  if (r.chance(0.45)) e.fund = r.between(0.02, 0.04);
  if (r.chance(0.40)) e.insurance = thousands(r.between(12000, 40000));
  if (r.chance(0.015)) e.garnishment = 0.2;
  if (!newHire && r.chance(0.65)) e.vacation = {static_cast<int>(r.whole(0, kMonths - 1)), 15};
  if (r.chance(0.12)) e.sick = {static_cast<int>(r.whole(0, kMonths - 1)), static_cast<int>(r.whole(2, 6))};
  if (r.chance(0.04)) e.leave = {static_cast<int>(r.whole(0, kMonths - 1)), static_cast<int>(r.whole(1, 10))};
  if (r.chance(0.01)) e.suspension = {static_cast<int>(r.whole(0, kMonths - 1)), static_cast<int>(r.whole(1, 3))};
  if (r.chance(0.03)) e.unexcused = {static_cast<int>(r.whole(0, kMonths - 1)), static_cast<int>(r.whole(1, 2))};
  if (e.salary >= 2.5 * kSmmlv && r.chance(0.25)) e.health = thousands(r.between(100000, 700000));
  if (e.salary >= 3 * kSmmlv && r.chance(0.12)) e.housing = thousands(r.between(400000, 4500000));
  if (e.salary >= 2 * kSmmlv && r.chance(0.35)) e.dependants = pesos(e.salary * 0.10);

  // The cases apart.
  switch (number) {
    case kProcedure1New:
      e.hireDay = host::dayNumber(2014, 3, 1), e.procedimto = "1", e.role = Role::Office;
      e.salary = thousands(4.5 * kSmmlv), e.integral = false, e.transport = false;
      e.vacation = {};
      break;
    case kProcedure1Old:
      e.hireDay = host::dayNumber(2009, 8, 18), e.procedimto = "1";
      break;
    case kWithoutIncome:
      e.hireDay = host::dayNumber(2005, 2, 1), e.procedimto = "2", e.noIncome = true;
      e.estado = "", e.indPLiq = "1";
      break;
    case kTwentyDays:
      e.hireDay = host::dayNumber(2014, 11, 10), e.vacation = {};
      break;
    case kNoPayrollType:
      e.tipoNom = "09", e.estado = "", e.indPLiq = "1";
      break;
    case kHighEarner:
      e.salary = thousands(28 * kSmmlv), e.integral = false, e.transport = false, e.role = Role::Management;
      e.hireDay = host::dayNumber(2001, 4, 2), e.procedimto = "2", e.estado = "", e.indPLiq = "1";
      e.afc = 0.30, e.voluntaryPension = 0.05, e.housing = 4500000, e.dependants = pesos(e.salary * 0.10);
      e.health = 650000, e.prepaid = 480000, e.foodTickets = 0;
      break;
    case kHiredLastDay:
      e.hireDay = windowEnd, e.vacation = {}, e.estado = "", e.indPLiq = "1";
      break;
    case kIntegralOwnFactor:
      e.salary = thousands(20 * kSmmlv), e.integral = true, e.transport = false, e.role = Role::Management;
      e.prcPrestacional = 25, e.overtime = 0, e.nightShifts = 0, e.sundays = 0, e.commission = 0;
      e.estado = "", e.indPLiq = "1";
      break;
    default:
      break;
  }
  if (number == kHighEarner || number == kIntegralOwnFactor) {
    e.tipoSalario = e.integral ? "I" : "B";
    e.tipoNom = e.integral ? "03" : "01";
    e.centro = "CC-GERENCIA";
  }
  if (e.integral) e.foodTickets = 0;
  e.hired = host::isoDate(e.hireDay);

  // The percentage of the previous calculation (June 2014), roughly.
  if (e.procedimto == "2" && !e.noIncome) {
    const double gross = e.salary * (e.integral ? 0.7 : 1.0) * (1 + e.commission);
    const double base = gross * (1 - 0.09 - e.afc) * 0.75 - e.health - std::min(e.housing, 2748500.0);
    e.porcRetencion = percentageFor(base);
  }
  return e;
}

// ---- Writing.
// One insert of the company, prepared once; a failure ends the demo.
class Inserter {
 public:
  Inserter(platform::Connection& db, const std::string& sql) {
    if (const host::Status s = insert_.prepare(db, sql); !s.ok())
      throw Refused(texts::databaseError(texts::commandPrefix("demo"), s.text));
  }

  // Binds texts without a copy: they must live until step().
  Inserter& text(int i, std::string_view s) {
    insert_.bindBorrowed(i, s);
    return *this;
  }
  Inserter& real(int i, double v) {
    insert_.bind(i, v);
    return *this;
  }
  Inserter& whole(int i, int64_t v) {
    insert_.bind(i, v);
    return *this;
  }
  void step() {
    if (const host::Status s = insert_.run(); !s.ok())
      throw Refused(texts::databaseError(texts::commandPrefix("demo"), s.text));
  }

 private:
  platform::Statement insert_;
};

// The pension solidarity fund's rate by salary in minimum wages (Ley 797 de
// 2003 art. 8): 1 % from 4, rising to 2 % above 20.
double solidarityRate(double salary) {
  const double m = salary / kSmmlv;
  if (m < 4) return 0;
  if (m < 16) return 0.01;
  if (m < 17) return 0.012;
  if (m < 18) return 0.014;
  if (m < 19) return 0.016;
  if (m < 20) return 0.018;
  return 0.02;
}

// Days of service in the half-year that ends on `end`, counted from
// `start` or the hire date, 30 to a month.
double semesterDays(int64_t hireDay, int64_t start, int64_t end) {
  const int64_t from = std::max(hireDay, start);
  if (from > end) return 0;
  return static_cast<double>(host::count360(from, end, true));
}

// One movement of an employee; the texts live until the employee's flush.
struct MovementRow {
  const std::string* employee;
  const char* cpt;
  const std::string* date;
  double valor, cantidad;
};

// Writes to a SQLite file: prepared statements, texts bound without a copy,
// the movements several rows per statement (the per-statement cost is what
// a bulk load pays most).
class FileWriter {
 public:
  explicit FileWriter(platform::Connection& db)
      : db_(db),
        cpt_(db, "INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES (?1, ?2)"),
        agrupacion_(db, "INSERT INTO AGRUPACIONES (AGRUPACION, CONCEPTO) VALUES (?1, ?2)"),
        parametro_(db, "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', ?1, ?2)"),
        emp_(db,
             "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, TIPO_NOM, CLASE_NOM, Procedimto, "
             "PORC_RETENCION, CENTRO_COSTO, TIPO_SALARIO, PRC_PRESTACIONAL, ESTADO, IND_P_LIQ) "
             "VALUES (?1, ?2, ?3, ?4, ?5, '1', ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
        variable_(db, "INSERT INTO VARIABLES (EMPLEADO, NUMERO, VALOR) VALUES (?1, ?2, ?3)"),
        single_(db, movementSql(1)),
        batch_(db, movementSql(kBatch)) {}

  void exec(const std::string& sql) { execSql(db_, sql, "demo"); }
  void payrollConcept(const char* code, const char* name) { cpt_.text(1, code).text(2, name).step(); }
  void grouping(const char* code, const char* member) { agrupacion_.text(1, code).text(2, member).step(); }
  void parameter(const char* key, const char* value) { parametro_.text(1, key).text(2, value).step(); }
  void employee(const Employee& e) {
    emp_.text(1, e.code).text(2, e.apellidos).text(3, e.nombres).text(4, e.hired).text(5, e.tipoNom);
    emp_.text(6, e.procedimto).real(7, e.porcRetencion).text(8, e.centro).text(9, e.tipoSalario);
    emp_.real(10, e.prcPrestacional).text(11, e.estado).text(12, e.indPLiq).step();
  }
  void variable(const std::string& code, int number, double value) {
    variable_.text(1, code).whole(2, number).real(3, value).step();
  }
  void movements(const std::vector<MovementRow>& rows) {
    size_t i = 0;
    for (; i + kBatch <= rows.size(); i += kBatch) {
      for (size_t k = 0; k < kBatch; ++k) bind(batch_, static_cast<int>(k) * 5, rows[i + k]);
      batch_.step();
    }
    for (; i < rows.size(); ++i) {
      bind(single_, 0, rows[i]);
      single_.step();
    }
  }
  void finish() {}

 private:
  static constexpr size_t kBatch = 20;
  static std::string movementSql(size_t rows) {
    std::string s = "INSERT INTO MOVIMIENTOS (EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD) VALUES ";
    for (size_t r = 0; r < rows; ++r) s += r == 0 ? "(?,?,?,?,?)" : ",(?,?,?,?,?)";
    return s;
  }
  static void bind(Inserter& insert, int first, const MovementRow& row) {
    insert.text(first + 1, *row.employee).text(first + 2, row.cpt).text(first + 3, *row.date);
    insert.real(first + 4, row.valor).real(first + 5, row.cantidad);
  }

  platform::Connection& db_;
  Inserter cpt_, agrupacion_, parametro_, emp_, variable_, single_, batch_;
};

// One column of many rows, as the text of an array parameter: {"E1","E2"}.
class ArrayColumn {
 public:
  void text(std::string_view v) {
    next();
    out_ += '"';
    for (const char c : v) {
      if (c == '"' || c == '\\') out_ += '\\';
      out_ += c;
    }
    out_ += '"';
  }
  // An ISO date; empty is no date.
  void date(std::string_view v) {
    if (v.empty()) {
      next();
      out_ += "NULL";
    } else {
      text(v);
    }
  }
  void real(double v) {
    next();
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    out_ += b;
  }
  void whole(int64_t v) {
    next();
    out_ += std::to_string(v);
  }
  // The array so far; the column starts empty again.
  std::string take() {
    std::string a = "{" + out_ + "}";
    out_.clear();
    first_ = true;
    return a;
  }

 private:
  void next() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

// An insert of many rows at once into a server's table, from one array per
// column (INSERT ... SELECT ... FROM unnest(...), the rows in the arrays'
// order): one statement and one round trip for thousands of rows.
class ArrayInsert {
 public:
  ArrayInsert(platform::SqlSession& db, const std::string& sql, size_t columns)
      : insert_(db.prepare(sql)), columns_(columns) {}
  ArrayColumn& operator[](size_t column) { return columns_[column]; }
  void endRow() { ++rows_; }
  bool full() const { return rows_ >= kRows; }
  void flush() {
    if (rows_ == 0) return;
    std::vector<std::string> arrays;
    for (ArrayColumn& c : columns_) arrays.push_back(c.take());
    insert_->reset();
    for (size_t c = 0; c < arrays.size(); ++c) insert_->bind(static_cast<int>(c + 1), std::string_view(arrays[c]));
    insert_->run();
    rows_ = 0;
  }

 private:
  static constexpr size_t kRows = 5000;
  std::unique_ptr<platform::SqlQuery> insert_;
  std::vector<ArrayColumn> columns_;
  size_t rows_ = 0;
};

// Writes to a server, all in the caller's transaction: the movements
// streamed by COPY (pg_bulk_load.h), the other tables through array
// inserts, sent between two streams (a connection runs nothing else while
// it streams).
class ServerWriter {
 public:
  explicit ServerWriter(platform::PgSession& db)
      : db_(db),
        cpt_(db, "INSERT INTO CPT (CONCEPTO, NOMBRE) SELECT * FROM unnest(?1::text[], ?2::text[])", 2),
        agrupacion_(db, "INSERT INTO AGRUPACIONES (AGRUPACION, CONCEPTO) SELECT * FROM unnest(?1::text[], ?2::text[])",
                    2),
        parametro_(db,
                   "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) SELECT 'SRF', * FROM unnest(?1::text[], "
                   "?2::text[])",
                   2),
        emp_(db,
             "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, TIPO_NOM, CLASE_NOM, Procedimto, "
             "PORC_RETENCION, CENTRO_COSTO, TIPO_SALARIO, PRC_PRESTACIONAL, ESTADO, IND_P_LIQ) "
             "SELECT e, a, n, f, t, '1', p, pr, cc, ts, pp, es, ind FROM unnest(?1::text[], ?2::text[], ?3::text[], "
             "?4::date[], ?5::text[], ?6::text[], ?7::float8[], ?8::text[], ?9::text[], ?10::float8[], ?11::text[], "
             "?12::text[]) AS u(e, a, n, f, t, p, pr, cc, ts, pp, es, ind)",
             12),
        variable_(db,
                  "INSERT INTO VARIABLES (EMPLEADO, NUMERO, VALOR) SELECT * FROM unnest(?1::text[], ?2::bigint[], "
                  "?3::float8[])",
                  3) {}

  void exec(const std::string& sql) { db_.exec(sql); }
  void payrollConcept(const char* code, const char* name) { row(cpt_, {code, name}); }
  void grouping(const char* code, const char* member) { row(agrupacion_, {code, member}); }
  void parameter(const char* key, const char* value) { row(parametro_, {key, value}); }
  void employee(const Employee& e) {
    if (emp_.full()) sendRows();
    ArrayInsert& i = emp_;
    i[0].text(e.code), i[1].text(e.apellidos), i[2].text(e.nombres), i[3].date(e.hired), i[4].text(e.tipoNom);
    i[5].text(e.procedimto), i[6].real(e.porcRetencion), i[7].text(e.centro), i[8].text(e.tipoSalario);
    i[9].real(e.prcPrestacional), i[10].text(e.estado), i[11].text(e.indPLiq);
    i.endRow();
  }
  void variable(const std::string& code, int number, double value) {
    variable_[0].text(code), variable_[1].whole(number), variable_[2].real(value);
    variable_.endRow();
  }
  void movements(const std::vector<MovementRow>& rows) {
    if (!stream_)
      stream_ = std::make_unique<platform::PgBulkLoad>(db_.connection(), "MOVIMIENTOS",
                                                       "EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD");
    for (const MovementRow& r : rows) {
      stream_->text(*r.employee).text(r.cpt);
      if (r.date->empty())
        stream_->null();
      else
        stream_->text(*r.date);
      stream_->real(r.valor).real(r.cantidad).endRow();
    }
  }
  void finish() { sendRows(); }

 private:
  static void row(ArrayInsert& insert, std::initializer_list<const char*> texts) {
    size_t c = 0;
    for (const char* t : texts) insert[c++].text(t);
    insert.endRow();
  }
  // Ends the stream of movements, then sends the rows held of the others.
  void sendRows() {
    if (stream_) stream_->finish();
    stream_.reset();
    for (ArrayInsert* i : {&cpt_, &agrupacion_, &parametro_, &emp_, &variable_}) i->flush();
  }

  platform::PgSession& db_;
  ArrayInsert cpt_, agrupacion_, parametro_, emp_, variable_;
  std::unique_ptr<platform::PgBulkLoad> stream_;
};

// Collects one employee's movements and hands them to the writer in order
// of concept and date (the order of the covering index of MOVIMIENTOS), so
// that the index grows at its end only.
template <class Writer>
class MovementWriter {
 public:
  explicit MovementWriter(Writer& out) : out_(out) {}

  // The texts must live until flush().
  void add(const std::string& employee, const char* cpt, const std::string& date, double valor, double cantidad = 0) {
    rows_.push_back({&employee, cpt, &date, valor, cantidad});
  }
  void flush() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const MovementRow& a, const MovementRow& b) {
      if (int c = std::strcmp(a.cpt, b.cpt); c != 0) return c < 0;
      return *a.date < *b.date;
    });
    out_.movements(rows_);
    count_ += static_cast<int64_t>(rows_.size());
    rows_.clear();
  }
  int64_t count() const { return count_; }

 private:
  Writer& out_;
  std::vector<MovementRow> rows_;
  int64_t count_ = 0;
};

template <class Writer>
void writeHistory(MovementWriter<Writer>& w, const Employee& e, const std::vector<Month>& months, uint64_t seed,
                  int64_t number) {
  const std::string& code = e.code;
  if (e.noIncome) {  // on unpaid leave the whole window
    for (const Month& m : months) w.add(code, "LIC", m.last, 0, 30);
    return;
  }
  Random r(employeeSeed(seed, number) ^ 0x5DEECE66Dull);
  const double daily = e.salary / 30;
  const double hourly = e.salary / 240;
  const char* salaryConcept = e.integral ? "SIN" : "SUE";
  const double contributionShare = e.integral ? 0.7 : 1.0;  // integral salary: 70 % is salary
  const double halfCap = 25 * kSmmlv / 2;                   // contributions on at most 25 minimum wages
  const double fsp = solidarityRate(e.salary);
  const host::CivilDate hire = host::civil(e.hireDay);

  for (int k = 0; k < kMonths; ++k) {
    const Month& m = months[static_cast<size_t>(k)];
    const int64_t monthStart = host::dayNumber(m.year, m.month, 1);
    const int64_t monthEnd = *host::parseIsoDate(m.last);
    if (e.hireDay > monthEnd) continue;
    const int firstDay = e.hireDay < monthStart ? 1 : std::min(hire.day, 30);
    int half1 = firstDay <= 15 ? 16 - firstDay : 0;
    int half2 = firstDay <= 16 ? 15 : 31 - firstDay;

    // Days away this month come off the second half first.
    int unpaid = 0;
    for (const Absence* a : {&e.leave, &e.suspension, &e.unexcused})
      if (a->month == k) unpaid += a->days;
    const int vacation = e.vacation.month == k ? e.vacation.days : 0;
    const int sick = e.sick.month == k ? e.sick.days : 0;
    int away = std::min(unpaid + vacation + sick, half1 + half2);
    const int fromSecond = std::min(away, half2);
    half2 -= fromSecond;
    half1 -= away - fromSecond;

    double base1 = 0, base2 = 0, paid1 = 0, paid2 = 0;
    if (half1 > 0) {
      paid1 = pesos(daily * half1);
      w.add(code, salaryConcept, m.mid, paid1, half1);
      base1 += paid1 * contributionShare;
      if (e.transport) w.add(code, "AUX", m.mid, pesos(kTransport / 30 * half1), half1);
    }
    if (half2 > 0) {
      paid2 = pesos(daily * half2);
      w.add(code, salaryConcept, m.last, paid2, half2);
      base2 += paid2 * contributionShare;
      if (e.transport) w.add(code, "AUX", m.last, pesos(kTransport / 30 * half2), half2);
    }
    // Work beyond the ordinary day, each on the day it was worked (legal
    // surcharges: 25 % day overtime, 75 % night overtime, 35 % night work,
    // 75 % Sundays).
    const int lastDay = host::DAY(monthEnd);
    auto workedDay = [&](int& half) -> int64_t {
      const int lo = std::max(1, firstDay), hi = lastDay;
      int day = static_cast<int>(r.whole(lo, hi));
      half = day <= 15 ? 0 : 1;
      if ((half == 0 ? half1 : half2) <= 0) return 0;
      return monthStart + day - 1;
    };
    auto dated = [&](const char* cpt, double hours, double surcharge) {
      int half = 0;
      const int64_t day = workedDay(half);
      if (day == 0) return;
      const double v = pesos(hourly * surcharge * hours);
      w.add(code, cpt, dayText(day), v, hours);
      (half == 0 ? base1 : base2) += v;
    };
    for (int n = 0; n < e.overtime; ++n) {
      dated("HED", static_cast<double>(r.whole(1, 4)), 1.25);
      if (r.chance(0.4)) dated("HEN", static_cast<double>(r.whole(1, 3)), 1.75);
    }
    for (int n = 0; n < e.nightShifts; ++n) dated("RNO", static_cast<double>(r.whole(4, 8)), 0.35);
    for (int n = 0; n < e.sundays; ++n) dated("DOM", 8, 1.75);
    if (e.commission > 0) {  // weekly sales commissions
      for (int week = 1; week <= 4; ++week) {
        const int day = 7 * week;
        if (day < firstDay || (day <= 15 ? half1 : half2) <= 0) continue;
        const double v = pesos(e.salary * e.commission / 4 * r.between(0.6, 1.4));
        w.add(code, "COM", dayText(monthStart + day - 1), v);
        (day <= 15 ? base1 : base2) += v;
      }
    }
    if (e.bonus > 0 && (m.month == 3 || m.month == 6 || m.month == 9)) {
      const double v = thousands(e.salary * e.bonus);
      w.add(code, "BON", m.last, v);
      base2 += v;
    }
    if (e.nonSalaryBonus > 0 && k == 0) w.add(code, "BNS", m.last, thousands(e.salary * e.nonSalaryBonus));
    if (vacation > 0) {
      const double v = pesos(daily * vacation);
      w.add(code, "VAC", m.mid, v, vacation);
      base1 += v * contributionShare;
    }
    if (sick > 0) {
      const double v = pesos(std::max(daily * 2 / 3, kSmmlv / 30) * sick);
      w.add(code, "INC", m.last, v, sick);
      base2 += v;
    }
    const std::pair<const Absence*, const char*> absences[] = {
        {&e.leave, "LIC"}, {&e.suspension, "SAN"}, {&e.unexcused, "AUS"}};
    for (const auto& [absence, cpt] : absences)
      if (absence->month == k) w.add(code, cpt, m.last, 0, absence->days);
    if (!e.integral && (k == 0 || k == 6)) {  // service bonus: half a month per half-year of service
      const double days = k == 0 ? semesterDays(e.hireDay, host::dayNumber(2013, 7, 1), host::dayNumber(2013, 12, 30))
                                 : semesterDays(e.hireDay, host::dayNumber(2014, 1, 1), host::dayNumber(2014, 6, 30));
      if (days > 0)
        w.add(code, "PRI", k == 0 ? kPrimaDecember : kPrimaJune,
              pesos((e.salary + (e.transport ? kTransport : 0)) / 2 * days / 180), days);
    }

    // Deductions.
    for (int half = 0; half < 2; ++half) {
      const double base = std::min(half == 0 ? base1 : base2, halfCap);
      if (base <= 0) continue;
      const std::string& date = half == 0 ? m.mid : m.last;
      w.add(code, "PEN", date, pesos(base * 0.04));
      w.add(code, "SAL", date, pesos(base * 0.04));
      if (fsp > 0) w.add(code, "FSP", date, pesos(base * fsp));
      if (e.fund > 0) w.add(code, "FEM", date, pesos((half == 0 ? paid1 : paid2) * e.fund));
      if (e.cooperative > 0) w.add(code, "COO", date, thousands(e.salary * e.cooperative / 2));
      if (e.loan > 0 && k >= e.loanFirst && k < e.loanFirst + e.loanMonths) w.add(code, "PRE", date, e.loan / 2);
      if (e.cafeteria > 0) w.add(code, "CAF", date, e.cafeteria / 2);
      if (e.foodTickets > 0) w.add(code, "TIK", date, e.foodTickets / 2);
    }
    if (half2 <= 0 && half1 <= 0) continue;
    if (e.afc > 0) w.add(code, "AFC", m.last, thousands(e.salary * e.afc));
    if (e.voluntaryPension > 0) w.add(code, "PVO", m.last, thousands(e.salary * e.voluntaryPension));
    if (e.prepaid > 0) w.add(code, "MPR", m.last, e.prepaid);
    if (e.insurance > 0) w.add(code, "SEG", m.last, e.insurance);
    if (e.garnishment > 0) w.add(code, "EMB", m.last, pesos((paid1 + paid2) * e.garnishment));
    if (e.porcRetencion > 0) w.add(code, "RTF", m.last, thousands((paid1 + paid2) * e.porcRetencion / 100));
  }
}

// The whole company through `out`, in the order of its tables.
template <class Writer>
DemoCounts fill(Writer& out, const DemoSettings& settings) {
  DemoCounts counts;
  for (const Concept& c : kConcepts) out.payrollConcept(c.code, c.name);
  for (const Grouping& g : groupings())
    for (const char* c : g.concepts) out.grouping(g.code, c);
  for (const Parameter& p : parameters(settings.trace)) out.parameter(p.key, p.value);
  // The policy record: tax table class 2014, mandatory deductions up to 25 %
  // of income, 25 % exempt (E.T. art. 206 num. 10), the health maximum at 20 %
  // of the salary; health is work variable 1, housing work variable 2.
  out.exec(
      "INSERT INTO PRF (Clase_TImp, Prc_DedObl, Prc_RentaExn, Prc_Exn, VAR_SALUD, VAR_VIVIENDA) "
      "VALUES ('2014', 25, 25, 20, 1, 2)");
  // The system values: the three minimum wages of 2014, integral salary 'I'
  // with its 30 % benefit factor, no cap of the withholding base.
  out.exec(
      "INSERT INTO VSY (SAL_MIN_CONV, SAL_MIN_LEGA, SAL_MIN_EMPR, TIPO_SAL_INT, PRC_PRESTACIONAL, TOPE_BASE, "
      "PORC_MAXIMO) VALUES (616000, 616000, 616000, 'I', 30, 0, 33)");
  out.exec(
      "INSERT INTO TNM (TIPO_NOM, NOMBRE) VALUES ('01', 'NOMINA QUINCENAL ADMINISTRATIVA'), "
      "('02', 'NOMINA QUINCENAL OPERATIVA'), ('03', 'NOMINA SALARIO INTEGRAL')");

  MovementWriter<Writer> movements(out);
  const std::vector<Month> months = windowMonths();
  for (int64_t number = 1; number <= settings.employees; ++number) {
    const Employee e = makeEmployee(settings.seed, number, 6);
    out.employee(e);
    int n = 1;
    for (double v : {e.health, e.housing, e.dependants}) {
      if (v > 0) {
        out.variable(e.code, n, v);
        ++counts.workVariables;
      }
      ++n;
    }
    writeHistory(movements, e, months, settings.seed, number);
    movements.flush();
  }
  out.finish();
  counts.employees = settings.employees;
  counts.movements = movements.count();
  return counts;
}

}  // namespace

DemoCounts fillDemoCompany(platform::Connection& db, const DemoSettings& settings) {
  FileWriter out(db);
  return fill(out, settings);
}

DemoCounts fillDemoCompany(platform::PgSession& db, const DemoSettings& settings) {
  ServerWriter out(db);
  return fill(out, settings);
}

}  // namespace app
