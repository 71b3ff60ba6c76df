#pragma once

// A connection of the test's own to an SQLite file, standing in for the older application that
// wrote the database. Statements that fail stop the test program: they are the test's own.

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <sqlite3.h>

namespace test_support {

class SqliteFile {
public:
    explicit SqliteFile(const QString& path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void exec(const QString& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            qFatal("sql failed: %s", qPrintable(message));
        }
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace test_support
