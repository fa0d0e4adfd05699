/*
 * Supplies the small pieces that longer messages are made of: the command prefix, system error
 * reasons, durations and lists of names. They keep no state and return new strings.
 */
#include "platform/texts/texts.h"

#include <cerrno>
#include <cstring>

#include "host/host_facts.h"

namespace texts {

// An empty command adds no space, which gives "retefuente: " rather than a double gap.
std::string commandPrefix(std::string_view command) {
  std::string out = "retefuente";
  if (!command.empty()) out.append(" ").append(command);
  return out + ": ";
}

// The reasons are lower-case clauses, to be set inside a longer sentence. An unlisted code keeps
// its number beside the system's wording, so it can still be looked up.
std::string systemError(int code) {
  switch (code) {
    case ENOENT:
      return "no existe";
    case EACCES:
    case EPERM:
      return "no tiene permiso";
    case ENOSPC:
      return "no queda espacio en el disco";
    case EDQUOT:
      return "se agotó la cuota de disco";
    case EROFS:
      return "el disco es de solo lectura";
    case EISDIR:
      return "es una carpeta";
    case ENOTDIR:
      return "una parte de la ruta no es una carpeta";
    case EEXIST:
      return "ya existe";
    case EIO:
      return "error de lectura o escritura en el disco";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EMFILE:
    case ENFILE:
      return "hay demasiados archivos abiertos";
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      return "está en uso por otro programa";
    case ELOOP:
      return "la ruta tiene demasiados enlaces simbólicos";
    case EFBIG:
      return "el archivo es demasiado grande";
    case ENOMEM:
      return "no hay memoria suficiente";
    case EBADF:
      return "el archivo no está abierto";
    default:
      return std::string(std::strerror(code)) + " (error " + std::to_string(code) + " del sistema)";
  }
}

// Only exact seconds are shortened, so nothing is rounded: 30000 gives "30 s", 1500 gives "1500
// ms" and 0 gives "0 s".
std::string duration(std::chrono::milliseconds t) {
  const auto ms = t.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// `last` replaces the comma before the final name only. Two names give "A y B", one name stands
// alone, and an empty list gives an empty string.
std::string listed(const std::vector<std::string>& names, std::string_view last) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? std::string(last) : std::string(", ");
    out += names[i];
  }
  return out;
}

// Reads the names from host::kDestinations, so the sentence follows that table.
std::string destinationNames() {
  std::vector<std::string> names;
  for (std::string_view d : host::kDestinations) names.emplace_back(d);
  return listed(names);
}

}  // namespace texts
