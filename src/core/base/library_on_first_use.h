#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

// A shared library the program opens the first time it is needed instead of linking it, so
// starting does not load it. Opened once, from whichever thread asks first; the others wait for it.
class LibraryOnFirstUse {
public:
    explicit LibraryOnFirstUse(std::string soname) : m_soname(std::move(soname)) {}

    // Null when the library cannot be opened.
    void* handle()
    {
        std::call_once(m_opened, [this] { m_handle = dlopen(m_soname.c_str(), RTLD_NOW | RTLD_LOCAL); });
        return m_handle;
    }

    // dlsym on the library's own handle finds the library's function, never one of the same
    // name that the program defines to call through to it.
    template <typename Function>
    Function* resolve(const char* name)
    {
        void* opened = handle();
        return opened ? reinterpret_cast<Function*>(dlsym(opened, name)) : nullptr;
    }

private:
    std::string m_soname;
    std::once_flag m_opened;
    void* m_handle = nullptr;
};
