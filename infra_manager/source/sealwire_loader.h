// Binds the few functions of the system's cryptographic library
// (libcrypto.so.3) that the certificate handler calls, at first use: the
// module does not link the library.
//
// Where the library comes from, in this order:
// 1. "sealwire.config" beside infra_manager: UTF-16 with a 2-byte mark, one
//    absolute folder, %NAME% expanded from the environment; the library is
//    that folder + "/libcrypto.so.3";
// 2. a copy the process has already loaded;
// 3. the file libcrypto.so.3 beside infra_manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <win32/module.h>

struct x509_st;
struct pem_password_cb_st;

namespace vzm {
namespace sealwire {

// The library functions the module calls, and the ones it binds but does not
// call (left null when the library lacks them).
struct Entries
{
    int (*X509_check_trust)(x509_st*, int, int) = nullptr;
    int (*X509_cmp)(const x509_st*, const x509_st*) = nullptr;
    x509_st* (*PEM_read_X509)(FILE*, x509_st**, int (*)(char*, int, int, void*), void*) = nullptr;
    x509_st* (*PEM_read_X509_AUX)(FILE*, x509_st**, int (*)(char*, int, int, void*),
                                  void*) = nullptr;
    void (*X509_free)(x509_st*) = nullptr;
    const void* (*X509_get0_authority_issuer)(x509_st*) = nullptr;
    void (*ERR_error_string_n)(unsigned long, char*, size_t) = nullptr;
    const char* (*ERR_func_error_string)(unsigned long) = nullptr;
    unsigned long (*ERR_get_error)() = nullptr;
    unsigned long (*ERR_get_error_line)(const char**, int*) = nullptr;
    x509_st* (*d2i_X509)(x509_st**, const unsigned char**, long) = nullptr;
    void* (*d2i_X509_ALGOR)(void**, const unsigned char**, long) = nullptr;
};

// Where a loader looks. The process's loader uses the file of the module
// that contains this code and the system's library name.
struct Placement
{
    // The full path of infra_manager (UTF-8); throws std::runtime_error
    // when it cannot be found.
    std::function<std::string()> modulePath;
    std::string libraryName = "libcrypto.so.3";
};

class Loader
{
public:
    explicit Loader(Placement placement);
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // Loads or references the library and binds the entries. Throws
    // std::runtime_error, its text beginning "Sealwire-loader: ", when the
    // library cannot be loaded or lacks a function the module calls.
    void Load();
    // Undoes one Load; the library is freed with the last.
    void Unload();

    const Entries& Functions() const { return m_entries; }
    uint32_t LoadCount() const;
    // The library's path as loaded, or the preloaded library's name.
    std::string LoadedFrom() const;

private:
    enum class Config
    {
        Absent,
        Path,
    };
    Config ReadConfig(std::string& path) const;
    void Bind();
    [[noreturn]] void Fail(const std::string& message);

    Placement m_placement;
    mutable std::mutex m_lock;
    win32::ModuleHandle m_preloaded = nullptr;
    win32::ModuleHandle m_loaded = nullptr;
    uint32_t m_count = 0;
    std::string m_from;
    Entries m_entries;
};

// The process's loader, loaded once at first use (never in a static
// initialiser: an exception from one would end the process inside the
// system loader). Throws what Load throws, again at every call while the
// library cannot be had.
const Entries& Library();

} // namespace sealwire
} // namespace vzm
