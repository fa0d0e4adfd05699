// The texts of the run's streams on a PostgreSQL server: a COPY stream or a
// binary value the server sent that cannot be read, a read of the movements
// that failed, and the outcome of the batches of the run's writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

// ---- A COPY binary stream or a binary value that cannot be read.
std::string pgCopySignature();
std::string pgCopyFlags(uint32_t flags);
std::string pgCopyHeaderExtension(int32_t length);
std::string pgCopyFieldCount(int count, int expected);
std::string pgCopyFieldLength(int32_t length);
std::string pgCopyAfterTrailer();
std::string pgCopyCut();
std::string pgFieldWidth(std::string_view type, int32_t expected, int32_t length);

// ---- The movements read ahead.
// `server` names the host and database (never the URI, which may hold a
// password); `why` is the server's or the stream's text.
std::string pgMovementsNotRead(std::string_view server, std::string_view why);

// ---- The run's writes in batches.
std::string pgWriterNotOpened(std::string_view server, std::string_view why);
std::string pgBatchRefused(std::string_view why);
std::string pgConnectionLost(std::string_view why);
std::string pgBatchCommitted();
std::string pgBatchNotCommitted();
std::string pgBatchInDoubt();
std::string pgEmployeeRowMissing();
std::string pgFinalCommitFailed(std::string_view why);

}  // namespace texts
