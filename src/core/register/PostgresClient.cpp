/*
 * Hands out a table of pointers to the libpq functions. On Windows the table is filled once from
 * the functions linked in; elsewhere LoadPostgresClient opens a shared library by name, looks up
 * each function of PULVANE_LIBPQ_FUNCTIONS and keeps the complete table under that name for the
 * rest of the run. A mutex guards the kept tables, so several threads may ask at once. A failed
 * load is not kept: the next call tries again.
 */
#include "register/PostgresClient.h"

#include "i18n/Translate.h"

#ifndef _WIN32
#include <dlfcn.h>

#include <map>
#include <mutex>
#endif

#ifdef _WIN32

const PostgresClient* ThePostgresClient(std::string&) {
    static const PostgresClient linked = [] {
        PostgresClient client;
#define PULVANE_LIBPQ_LINKED(name) client.name = &::name;
        PULVANE_LIBPQ_FUNCTIONS(PULVANE_LIBPQ_LINKED)
#undef PULVANE_LIBPQ_LINKED
        return client;
    }();
    return &linked;
}

#else

namespace {
std::string CannotLoad(const std::string& library, const char* why) {
    return std::string(wxString::Format(_("the PostgreSQL client library %s cannot be loaded: %s"),
                                        wxString::FromUTF8(library),
                                        wxString::FromUTF8(why ? why : "?"))
                           .utf8_str());
}
} // namespace

const PostgresClient* LoadPostgresClient(const std::string& library, std::string& error) {
    static std::mutex mutex;
    // Entries of a std::map do not move when others are added, so a pointer given out earlier
    // stays valid.
    static std::map<std::string, PostgresClient> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto found = loaded.find(library); found != loaded.end())
        return &found->second;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = CannotLoad(library, ::dlerror());
        return nullptr;
    }
    // Filled apart from the map and added only when complete: a library that lacks a function
    // leaves no half-filled table behind.
    PostgresClient client;
    // A library without one of them is not the libpq the register was written for.
#define PULVANE_LIBPQ_LOOKUP(name)                                                                 \
    client.name = reinterpret_cast<decltype(client.name)>(::dlsym(handle, #name));                 \
    if (!client.name) {                                                                            \
        error = CannotLoad(library, "no " #name);                                                  \
        ::dlclose(handle);                                                                         \
        return nullptr;                                                                            \
    }
    PULVANE_LIBPQ_FUNCTIONS(PULVANE_LIBPQ_LOOKUP)
#undef PULVANE_LIBPQ_LOOKUP
    return &loaded.emplace(library, client).first->second;
}

const PostgresClient* ThePostgresClient(std::string& error) {
    return LoadPostgresClient("libpq.so.5", error);
}

#endif
