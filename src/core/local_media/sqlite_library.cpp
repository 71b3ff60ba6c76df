// SQLite is opened when an older database is first read, not linked: linked, it was loaded on
// every start for an import few learners make. The functions the reader calls are defined here
// and call through to the library. They are hidden, so no other library in the program reaches
// them.
#pragma GCC visibility push(hidden)
#include <sqlite3.h>
#pragma GCC visibility pop

#include "core/base/library_on_first_use.h"

namespace {

LibraryOnFirstUse& library()
{
    // The soname has been the same since SQLite 3.0.
    static LibraryOnFirstUse sqlite("libsqlite3.so.0");
    return sqlite;
}

} // namespace

// Each function is resolved once. Without the library no database opens, so the reader stops at
// the open's failure; the other fallbacks only keep a call on no connection harmless.
#define VELDMARK_SQLITE_FUNCTION(name) static auto* const function = library().resolve<decltype(::name)>(#name)

extern "C" {

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_open_v2);
    if (!function) {
        *db = nullptr;
        return SQLITE_CANTOPEN;
    }
    return function(filename, db, flags, vfs);
}

int sqlite3_close_v2(sqlite3* db)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_close_v2);
    return function ? function(db) : SQLITE_OK;
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_prepare_v2);
    if (!function) {
        *stmt = nullptr;
        return SQLITE_MISUSE;
    }
    return function(db, sql, bytes, stmt, tail);
}

int sqlite3_step(sqlite3_stmt* stmt)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_step);
    return function ? function(stmt) : SQLITE_MISUSE;
}

int sqlite3_finalize(sqlite3_stmt* stmt)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_finalize);
    return function ? function(stmt) : SQLITE_OK;
}

int sqlite3_column_count(sqlite3_stmt* stmt)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_count);
    return function ? function(stmt) : 0;
}

const char* sqlite3_column_name(sqlite3_stmt* stmt, int column)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_name);
    return function ? function(stmt, column) : nullptr;
}

int sqlite3_column_type(sqlite3_stmt* stmt, int column)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_type);
    return function ? function(stmt, column) : SQLITE_NULL;
}

int sqlite3_column_bytes(sqlite3_stmt* stmt, int column)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_bytes);
    return function ? function(stmt, column) : 0;
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* stmt, int column)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_text);
    return function ? function(stmt, column) : nullptr;
}

const void* sqlite3_column_blob(sqlite3_stmt* stmt, int column)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_blob);
    return function ? function(stmt, column) : nullptr;
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* stmt, int column)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_int64);
    return function ? function(stmt, column) : 0;
}

double sqlite3_column_double(sqlite3_stmt* stmt, int column)
{
    VELDMARK_SQLITE_FUNCTION(sqlite3_column_double);
    return function ? function(stmt, column) : 0.0;
}

} // extern "C"
