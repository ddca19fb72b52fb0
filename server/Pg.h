// A small RAII layer over libpq: a connection that reconnects, results freed
// on scope exit, transactions rolled back unless committed. Every statement
// goes through PQexecParams, so values never become part of the SQL text.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A failed statement or a lost connection. `connectionLost` tells a caller
// that trying again on a fresh connection may succeed.
struct PgError : std::runtime_error {
    PgError(const std::string& what, bool lost, std::string state = {})
        : std::runtime_error(what), connectionLost(lost), sqlState(std::move(state)) {}
    bool connectionLost;
    std::string sqlState;  // e.g. "23505" for a unique violation
};

class PgResult {
public:
    explicit PgResult(PGresult* r) : _r(r, &PQclear) {}
    int Rows() const { return PQntuples(_r.get()); }
    bool Null(int row, int col) const { return PQgetisnull(_r.get(), row, col); }
    std::string Text(int row, int col) const { return PQgetvalue(_r.get(), row, col); }
    long long Int(int row, int col) const;
    double Double(int row, int col) const;
    long long Affected() const;

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> _r;
};

// A parameter: text, or SQL NULL.
using PgParam = std::optional<std::string>;

class PgConnection {
public:
    explicit PgConnection(std::string conninfo) : _conninfo(std::move(conninfo)) {}
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects (again) if the connection is not up; throws PgError when it cannot.
    void Ensure();
    bool Up() const { return _c && PQstatus(_c.get()) == CONNECTION_OK; }
    void Drop() { _c.reset(); }
    // Runs one statement with its parameters ($1, $2, ... in the text).
    PgResult Exec(const std::string& sql, const std::vector<PgParam>& params = {});
    // Waits up to `timeout` for a notification on a channel this connection
    // listens on; true when one (or more) came. Throws when the connection drops.
    bool WaitNotify(std::chrono::milliseconds timeout);
    PGconn* Raw() { return _c.get(); }

private:
    std::string _conninfo;
    std::unique_ptr<PGconn, void (*)(PGconn*)> _c{nullptr, &PQfinish};
};

// BEGIN on construction; ROLLBACK on destruction unless Commit() ran.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& c) : _c(c) { _c.Exec("BEGIN"); }
    ~PgTransaction();
    void Commit();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

private:
    PgConnection& _c;
    bool _done = false;
};

// Runs `work` on `c`, once more on a fresh connection when the connection was
// lost before or during it. `work` must be safe to repeat (a transaction that
// did not commit, or a read).
template <typename F>
auto WithRetry(PgConnection& c, F&& work) {
    for (int attempt = 0;; ++attempt) {
        try {
            c.Ensure();
            return work(c);
        } catch (const PgError& e) {
            if (!e.connectionLost || attempt >= 1) throw;
            c.Drop();
        }
    }
}
