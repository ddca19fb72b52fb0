// Schema migrations: the numbered .sql files of a folder, applied in order,
// each in its own transaction with its number recorded, under an advisory
// lock so two processes starting together apply each file once.
#pragma once

#include <string>

#include "server/Pg.h"

// The folder that ships with the source tree.
std::string DefaultMigrationsDirectory();
// Applies what is not applied yet; returns how many files ran. Throws PgError
// or std::runtime_error (a file that cannot be read, a name without a number).
int ApplyMigrations(PgConnection& db, const std::string& directory);
