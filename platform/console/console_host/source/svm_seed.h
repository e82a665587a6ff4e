// The security VM behind the local policy's pages: the console's scripted
// SVM, offered as "GUICALLS_FAC2X", with its protection type, VM list and
// blocked addresses read from a parameter-tree file.
#pragma once

#include <console/fake_svm.h>
#include <console/vdpar.h>

#include <memory>
#include <string>

namespace console_host {

// The SVM with what it needs to write its answers: the gui_calls
// descriptors of the plug-in folder's schema module and a params converter
// of its own.
class SeededSvm
{
public:
    ~SeededSvm();
    SeededSvm(const SeededSvm&) = delete;
    SeededSvm& operator=(const SeededSvm&) = delete;

    // Null, with the reason in `wrong`, when the schema module cannot be
    // loaded or the converter cannot be made.
    static std::unique_ptr<SeededSvm> Make(const std::string& schemaModule, std::string& wrong);

    console_gui_calls::FakeSvm& Svm() { return *m_svm; }

private:
    struct Parts;
    SeededSvm();
    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<console_gui_calls::FakeSvm> m_svm;
};

// Fills `svm` from a seed tree:
//   "ProtectionType": int
//   "VirtualMachines": array of params { "vmId", "vmName", "vmPath",
//       "osType", "osName", "ipAddress", "tenantId", "tenantName": string,
//       "platformType": int (0 undefined, 1 desktop, 2 server) }
//   "Blocked": array of params { "address": string (IPv4 or IPv6 text),
//       "vlanTag": int 0-65535, "blockBeg", "blockEnd": datetime }
// every value optional but the two times, which the SVM's answer cannot
// leave out (the console's trees hold no "no time"). An unknown name, a
// value of another type, an address that does not parse or a number out of
// range is refused with `wrong` naming it, and `svm` is left as it was.
bool SeedSvm(const VDPAR::Params& seed, console_gui_calls::FakeSvm& svm, std::string& wrong);

} // namespace console_host
