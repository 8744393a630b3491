#pragma once
// The functions of libpq the register calls, looked up when a PostgreSQL register is first
// opened: the window and pulvane-cli start without the client library and what it brings
// along (Kerberos, LDAP, TLS), which a register on SQLite never needs. On Windows, where libpq
// is linked in, the table holds its functions as they are.

#include <libpq-fe.h>

#include <string>

// clang-format off
#define PULVANE_LIBPQ_FUNCTIONS(F)                                                          \
    F(PQconnectdbParams) F(PQstatus) F(PQconnectionNeedsPassword) F(PQerrorMessage)        \
    F(PQfinish) F(PQsetNoticeProcessor) F(PQexecParams) F(PQresultStatus)                  \
    F(PQresultErrorMessage) F(PQntuples) F(PQnfields) F(PQgetisnull) F(PQgetvalue)         \
    F(PQgetlength) F(PQclear) F(PQsendQueryParams) F(PQsetSingleRowMode) F(PQgetResult)
// clang-format on

struct PostgresClient {
#define PULVANE_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    PULVANE_LIBPQ_FUNCTIONS(PULVANE_LIBPQ_MEMBER)
#undef PULVANE_LIBPQ_MEMBER
};

// The client library (libpq.so.5), loaded at the first call and kept; null, with the reason in
// `error`, when it cannot be loaded.
const PostgresClient* ThePostgresClient(std::string& error);

#ifndef _WIN32
// The functions of the client library of that file name, loaded now and kept: null, with the
// reason, when the library cannot be loaded or lacks one of them.
const PostgresClient* LoadPostgresClient(const std::string& library, std::string& error);
#endif
