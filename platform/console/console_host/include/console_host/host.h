// The console host: drives a console plug-in module (vzm_console.so) the
// way the administration console does — loading it, starting it, offering
// the console objects, showing property sheets and wizards with each page
// embedded as a child widget, answering the registered page messages and
// writing applied settings back to parameter-tree files.
//
// The program (console_host) adds a command line; tests drive this library
// in process. Everything here runs on the GUI thread, which owns the
// QApplication that the caller created first.
#pragma once

#include <console/plugin_interfaces.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace console_gui_calls {
class FakeSvm;
}

namespace console_host {

// The program's exit codes; every failing step answers one of them.
enum ExitCode : int
{
    kExitOk = 0,
    kExitUsage = 1,          // a bad command line or steps file
    kExitLoadFailed = 2,     // the module cannot be loaded
    kExitMissingExport = 3,  // one of the five exports is missing
    kExitInitFailed = 4,     // InitPlugin answered false
    kExitConsoleError = 5,   // a console error ended the run
    kExitNoConfigurator = 6, // GetConfigurator answered no configurator
    kExitUnreadableFile = 7, // a file of the host's cannot be read
    kExitUnloadCheck = 8,    // a module stayed loaded after DeinitPlugin
    kExitFileInUse = 9,      // another run holds a file this run would write
};

// The cluster page's records. The largest cluster the product is documented
// for holds 150,000 machines, each reported by up to three security VMs: a
// records file of more records than that is none that a cluster holds and
// is refused (kExitUnreadableFile), and so is a file larger than such a
// cluster's (the generator's records take about 1.1 kB each, 339 MB for
// 150,000 machines; 450,000 of them about 510 MB).
constexpr uint32_t kMaxClusterVms = 150000;
constexpr uint32_t kMaxVmRecords = 3 * kMaxClusterVms;
constexpr size_t kMaxVmRecordsFileSize = size_t(768) * 1024u * 1024u;

// The task types the console knows of a product: the scan tasks, and for
// the standard edition the update, rollback and auto-patch tasks too (the
// tenant edition, product "VZMT", has no configurator for those).
std::vector<std::string> TaskTypes(const std::string& product);

// The plug-in's trace level by default: failures and warnings, what an
// administrator leaves on. 800 (detail) and 1000 (parameter dumps) are for
// looking into a fault: at 800 a pass of a large VM state list alone writes
// tens of megabytes.
constexpr uint32_t kDefaultTraceLevel = 500;
constexpr uint32_t kMaxTraceLevel = 1000;

// The value of --trace-level: a decimal number from 0 (no trace file) to
// kMaxTraceLevel, digits only. False, with `level` untouched, for anything
// else.
bool ParseTraceLevel(const std::string& text, uint32_t& level);

struct HostOptions
{
    // The folder holding vzm_console.so (or the fixture module named by
    // moduleName), its product.cfg, manifests and skin.
    std::string pluginFolder;
    std::string moduleName = "vzm_console.so";
    // The host's own folder: files, registry, keys, traces, screenshots.
    std::string hostFolder;
    std::string language = "en";
    bool traceToFile = true;
    uint32_t traceLevel = kDefaultTraceLevel;
    // Sends the read-only message to every page right after CreatePage.
    bool readOnly = false;
    // The FSTEC configuration of the product (the registry's
    // "environment\IsFstec"), written at every start.
    bool fstec = false;
};

// The files the console objects are read from; an empty name leaves the
// object out. A policy or task file that does not exist yet starts empty;
// the files the host only reads (templates, access rights, context) must
// exist when named. The private-network file may be missing: then no
// private network is configured.
struct ObjectFiles
{
    std::string policy;         // "POLICY_SETTINGS" (or "LOCAL_SETTINGS")
    bool localPolicy = false;   // offer the policy as "LOCAL_SETTINGS"
    std::string templatePolicy; // "TEMPL_POLICY_SETTINGS", read only
    std::string task;           // "TASK_PARAMS"
    std::string templateTask;   // "TEMPL_SETTINGS", read only
    std::string rbac;           // "RBAC_CTRL"
    std::string context;        // "NH_CONTEXT"
    std::string privateNetwork; // "NNMR_PROXY", read afresh on every query
    std::string virtualServer;  // overrides the context's VSERVER_UID when set
    // The cluster configurator's objects: "SRV_VIEWS" (serving the records
    // of `vmRecords`, none without it), "GUICALLS_FAC" and, from
    // `clusterNodes`, "CLUSTER_NODES".
    bool cluster = false;
    std::string vmRecords;
    std::string clusterNodes;
    // "GUICALLS_FAC2X": the scripted security VM, seeded from this file
    // (the local policy's SVM pages); none when empty.
    std::string svm;
};

// Everything the host did, one line per entry: "call …", "message …",
// "error …" and "note …". Tests compare reports.
class Report
{
public:
    void Call(const std::string& call, const std::string& answer);
    void Message(const std::string& text);
    void Error(int code, const std::string& text);
    void Note(const std::string& text);

    const std::vector<std::string>& Lines() const { return m_lines; }
    std::string Text() const;
    // True when a line starts with `prefix`.
    bool Has(const std::string& prefix) const;
    // Echoes every new line (the program prints them as they come).
    void SetEcho(std::function<void(const std::string&)> echo) { m_echo = std::move(echo); }

private:
    void Add(std::string line);

    std::vector<std::string> m_lines;
    std::function<void(const std::string&)> m_echo;
};

class Sheet;

// Writes into `folder` what the cluster page of the console needs for a
// cluster of `vms` machines (1 to kMaxClusterVms): the generator's records
// (console_vm_records, seed 1, without the anomalies that the reader's own
// tests cover) as "vm_records.params", the cluster's security VMs as
// "cluster_nodes.params", and a "context.params" naming the cluster as
// "HOSTID". An existing context keeps its values and gives the cluster its
// id ("domain-c1" when it names none, which is then added). kExitUsage for
// a count out of range, kExitUnreadableFile when a file cannot be read or
// written; what was done is in `report`.
int MakeVmRecords(uint32_t vms, const std::string& folder, Report& report);

class Host
{
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The language check, the host folder's lock, registry values, module,
    // exports, InitPlugin, accessor, compatibility. A language the plug-in
    // folder has no resources for is refused (kExitUsage); a host folder
    // that another run holds (its "host.lock") ends the run with
    // kExitFileInUse before the module is loaded.
    int Start();
    // Takes, before Start, the locks that a later LoadObjects(files) takes:
    // the host folder's and those of the files it may write, so that a run
    // that would be refused stops before the plug-in loads anything.
    int ReserveFiles(const ObjectFiles& files);

    // Reads the files into fresh console objects (replacing earlier ones).
    // The policy and task files are locked for the rest of the run: a file
    // that another run holds ends this one with kExitFileInUse. The
    // storages work on copies in the run's private scratch folder.
    int LoadObjects(const ObjectFiles& files);
    // Writes every writable object back to its file by atomic replace.
    int WriteObjects();
    VDPlugin::IEnumInterfaces* Objects() const;
    // The scripted security VM of the loaded objects, null without one.
    console_gui_calls::FakeSvm* Svm() const;

    // Opens a property sheet (page type 0) or a wizard (page type 1) over the
    // loaded objects. The sheet stays open until it is closed or Stop.
    int OpenSheet(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                  VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, const std::string& taskType);
    Sheet* CurrentSheet() const { return m_sheet.get(); }
    // Releases the pages and the configurator of the open sheet.
    void CloseSheet();

    // The defaults provider over the loaded objects; a task when taskType is
    // not empty. Writes the files when it succeeded.
    int ApplyDefaults(int32_t scope, const std::string& taskType);
    // Makes `path` from the plug-in's defaults unless it exists: the group
    // policy when `taskType` is empty, else a task of that type. A new task
    // starts as one the console creates: with the console's record of it
    // (product, version, task type, an empty schedule), to which the plug-in
    // adds its settings.
    int MakeDefaultFile(const std::string& path, const std::string& taskType);
    // The first-time set-up: every listed object gets fresh files named
    // after its id in `folder` ("<id>.params").
    int FirstTimeSetup(int32_t mode, const std::string& folder);
    // LocalizeStatistic from one parameter-tree file into another.
    int LocalizeStatistics(const std::string& source, const std::string& destination);

    // DeinitPlugin (from a worker thread when asked, pumping events until it
    // returns), frees the module and, with `check`, verifies that the
    // plug-in and the component modules of its folder are gone. The
    // containers the plug-in handed out are released only after that.
    int Stop(bool check, bool deinitFromThread = false);

    // The task types of the product that product.cfg names (after Start).
    std::vector<std::string> TaskTypes() const { return console_host::TaskTypes(m_product); }
    // kExitOk for a task type of TaskTypes(); otherwise kExitUsage with an
    // error that names it and lists the known ones.
    int CheckTaskType(const std::string& taskType);

    Report& GetReport() { return m_report; }
    const HostOptions& Options() const { return m_options; }
    VDPlugin::IVDAccessor* Accessor() const { return m_accessor; }
    std::string TraceFolder() const;
    std::string WindowTitle() const { return m_title; }
    // Keeps a container the plug-in returned until after the unload check.
    void KeepContainer(VDSTD::VDBaseQI* object);

    // The time of InitPlugin alone, and the start of InitPlugin (for the
    // time to the first painted page).
    std::chrono::steady_clock::duration InitDuration() const { return m_initDuration; }
    std::chrono::steady_clock::time_point InitStart() const { return m_initStart; }

    // The ids of the four registered page messages.
    struct Messages
    {
        win32::UINT modified = 0;
        win32::UINT setWizButton = 0;
        win32::UINT pressWizButton = 0;
        win32::UINT setReadOnly = 0;
    };
    const Messages& MessageIds() const { return m_messages; }

private:
    struct ObjectSet;
    struct RunFiles;
    int Fail(int exitCode, int code, const std::string& text);
    int CheckLanguage();
    int LockForTheRun(const std::string& path);
    int LockHostFolder();
    void WriteRegistry(const std::u16string& productCode, const std::u16string& version);

    HostOptions m_options;
    Report m_report;
    Messages m_messages;
    void* m_module = nullptr;
    VDPlugin_InitPluginFn m_init = nullptr;
    VDPlugin_DeinitPluginFn m_deinit = nullptr;
    VDPlugin_GetAccessorFn m_getAccessor = nullptr;
    VDPlugin_QueryPluginInterfaceFn m_query = nullptr;
    VDPlugin::IVDAccessor* m_accessor = nullptr;
    bool m_initialized = false;
    std::string m_title;
    std::string m_product;
    std::string m_version;
    std::unique_ptr<RunFiles> m_run;
    std::unique_ptr<ObjectSet> m_objects;
    std::unique_ptr<Sheet> m_sheet;
    std::vector<VDSTD::VDBaseQI*> m_containers;
    std::chrono::steady_clock::time_point m_initStart;
    std::chrono::steady_clock::duration m_initDuration{};
    friend class Sheet;
};

// A console error (or anything else) caught from a plug-in call: its code
// (1183 for a null error, -1 for a foreign exception) and text.
struct CaughtError
{
    int code = 0;
    std::string text;
};
// Runs `call`; false with `error` filled when it threw.
bool Guard(const std::function<void()>& call, CaughtError& error);

// UTF-16 to UTF-8 for reports; null gives "(null)".
std::string Narrow(const char16_t* text);

} // namespace console_host
