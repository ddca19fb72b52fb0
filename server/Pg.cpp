/*
 * Runs SQL over one libpq connection and turns failures into PgError. Exec and WaitNotify both
 * begin with Ensure, so a connection that was dropped is opened again on the next use. The errors
 * carry a flag for a lost connection, which WithRetry uses to decide on a second attempt.
 * Transactions send their BEGIN, COMMIT and ROLLBACK through the same Exec.
 */
#include "server/Pg.h"

#include <poll.h>

#include <cstdlib>

// Parses the text form of the value. SQL NULL reads as an empty string and so gives 0; Null()
// tells the two apart.
long long PgResult::Int(int row, int col) const { return std::strtoll(PQgetvalue(_r.get(), row, col), nullptr, 10); }
double PgResult::Double(int row, int col) const { return std::strtod(PQgetvalue(_r.get(), row, col), nullptr); }
long long PgResult::Affected() const { return std::strtoll(PQcmdTuples(_r.get()), nullptr, 10); }

void PgConnection::Ensure() {
    if (Up()) return;
    // A new connection is a new session: an open transaction, advisory locks and LISTEN
    // registrations of the old one do not carry over.
    _c.reset(PQconnectdb(_conninfo.c_str()));
    if (!_c || PQstatus(_c.get()) != CONNECTION_OK) {
        // The message lives in the connection, so it is copied before the reset frees it.
        std::string why = _c ? PQerrorMessage(_c.get()) : "out of memory";
        _c.reset();
        throw PgError("cannot connect to the database: " + why, true);
    }
    // Server messages (notices) stay out of our logs' way.
    PQsetNoticeProcessor(_c.get(), [](void*, const char*) {}, nullptr);
}

PgResult PgConnection::Exec(const std::string& sql, const std::vector<PgParam>& params) {
    Ensure();
    std::vector<const char*> values;
    values.reserve(params.size());
    // The pointers borrow from params, which outlives the call. A null pointer means SQL NULL,
    // while an empty string stays an empty string.
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    // Without types the server infers them from the statement. Without lengths each value ends at
    // its first zero byte. The final 0 asks for text results, which Int and Double parse.
    PGresult* raw = PQexecParams(_c.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0);
    PgResult r(raw);
    const ExecStatusType st = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const bool lost = PQstatus(_c.get()) != CONNECTION_OK;
        std::string why = raw ? PQresultErrorMessage(raw) : PQerrorMessage(_c.get());
        const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
        std::string code = state ? state : "";
        // Class 08 (connection) and 57P0x (the server shutting down) mean a new connection may do.
        const bool retry = lost || code.rfind("08", 0) == 0 || code.rfind("57P0", 0) == 0;
        // The next Ensure then connects anew. Other errors, such as a unique violation, keep the
        // connection.
        if (retry) _c.reset();
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        throw PgError(why, retry, code);
    }
    return r;
}

bool PgConnection::WaitNotify(std::chrono::milliseconds timeout) {
    Ensure();
    // Notifications waiting together collapse into one true; their channel and payload are not
    // passed on.
    auto drain = [this] {
        bool any = false;
        while (PGnotify* n = PQnotifies(_c.get())) {
            PQfreemem(n);
            any = true;
        }
        return any;
    };
    if (!PQconsumeInput(_c.get())) throw PgError(PQerrorMessage(_c.get()), true);
    // One may have arrived with earlier traffic, and poll would then wait for data that has
    // already been read.
    if (drain()) return true;
    pollfd p{PQsocket(_c.get()), POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (n <= 0) return false;
    if (!PQconsumeInput(_c.get()) || PQstatus(_c.get()) != CONNECTION_OK) {
        std::string why = PQerrorMessage(_c.get());
        _c.reset();
        throw PgError("the database connection dropped: " + why, true);
    }
    // Other traffic can wake the poll too, so false may come before the timeout is over.
    return drain();
}

PgTransaction::~PgTransaction() {
    if (_done) return;
    try {
        // Exec would reconnect if the connection were down, and the new session would have nothing
        // to roll back; the server discards the lost one's transaction.
        if (_c.Up()) _c.Exec("ROLLBACK");
    } catch (...) {
    }
}

void PgTransaction::Commit() {
    _c.Exec("COMMIT");
    // Reached only if COMMIT did not throw; otherwise the destructor still tries a rollback.
    _done = true;
}
