/*
 * Brings a database schema up to date from a folder of numbered SQL files. All names are checked
 * and sorted before the database is touched, so a bad name or a repeated number stops the run with
 * nothing applied. Under the lock, each file without a record is then run and recorded in one
 * transaction. A failing file throws, leaving the earlier ones committed and the later ones not
 * run.
 */
#include "server/Migrations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

std::string DefaultMigrationsDirectory() { return std::string(SWAYSTACK_SOURCE_DIR) + "/server/migrations"; }

int ApplyMigrations(PgConnection& db, const std::string& directory) {
    namespace fs = std::filesystem;
    // Keyed by the number, not the name: 9_a.sql runs before 10_b.sql, which text order would
    // reverse.
    std::map<int, fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".sql") continue;
        size_t digits = 0;
        while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
        // "0012_runs.sql" has four digits and gives 12; "runs.sql" and "12.sql" are refused.
        if (digits == 0 || digits >= name.size() || name[digits] != '_')
            throw std::runtime_error("migration " + entry.path().string() + ": the name must start with its number and '_'");
        const int number = std::stoi(name.substr(0, digits));
        // Leading zeros do not make a number different: 7_a.sql and 007_b.sql collide here.
        if (!files.emplace(number, entry.path()).second)
            throw std::runtime_error("migration number " + std::to_string(number) + " is used twice in " + directory);
    }
    // With an error code the iterator does not throw on a folder it cannot open but yields no
    // entries, which would otherwise pass for nothing to apply.
    if (ec) throw std::runtime_error("cannot read the migrations folder " + directory + ": " + ec.message());

    // One starter at a time, from creating the bookkeeping table to the last file.
    db.Exec("SELECT pg_advisory_lock(25250001)");
    // Releases the lock on a throw as well as on return. The destructor swallows errors because it
    // may run during unwinding; if the connection is gone, PostgreSQL frees the session's lock
    // itself.
    struct Unlock {
        PgConnection& db;
        ~Unlock() {
            try {
                if (db.Up()) db.Exec("SELECT pg_advisory_unlock(25250001)");
            } catch (...) {
            }
        }
    } unlock{db};
    db.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (number integer PRIMARY KEY, name text NOT NULL, "
            "applied_at timestamptz NOT NULL DEFAULT now())");
    int applied = 0;
    for (const auto& [number, path] : files) {
        PgTransaction tx(db);
        // The continue destroys tx, which rolls back a transaction that changed nothing.
        if (db.Exec("SELECT 1 FROM schema_migrations WHERE number = $1", {std::to_string(number)}).Rows() > 0)
            continue;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) throw std::runtime_error("cannot read migration " + path.string());
        // A migration is trusted text from our own tree; it may hold several statements.
        PGresult* r = PQexec(db.Raw(), text.str().c_str());
        // Takes ownership before the check, so a throw frees the result too. PQexec is used
        // because PQexecParams accepts only one statement; it reports the last result, so a file
        // that ends in a SELECT fails the check.
        PgResult owned(r);
        if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
            throw PgError("migration " + path.filename().string() + ": " + PQerrorMessage(db.Raw()),
                          PQstatus(db.Raw()) != CONNECTION_OK);
        // In the same transaction as the file's own statements, so the change and its record are
        // kept or lost together.
        db.Exec("INSERT INTO schema_migrations (number, name) VALUES ($1, $2)",
                {std::to_string(number), path.filename().string()});
        tx.Commit();
        ++applied;
    }
    return applied;
}
