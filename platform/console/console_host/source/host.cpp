/*
 * Loads a plug-in module, starts it, and drives its sheets, default settings, first-time set-up
 * and statistics localizer, recording calls and their answers in a report. Start comes first: it
 * fills m_accessor and m_query, which the later operations test before they call the plug-in.
 * Calls that may raise a console error run inside Guard, which turns the error into a code and a
 * text; Fail then reports these and hands back the process exit code. Window messages reach the
 * open sheet through one application-wide filter object that points at the host started last. Stop
 * undoes Start in a fixed order: plug-in teardown, sheet, object storages, module, and last the
 * containers kept for the console.
 */
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "host_objects.h"

#include <console/params_file.h>
#include <pyx/tsan_order.h>
#include <win32/last_error.h>
#include <win32/module.h>
#include <win32/qt_window.h>
#include <win32/registry.h>
#include <win32/window.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace console_host {

// --- Report -------------------------------------------------------------------

void Report::Add(std::string line)
{
    // The echo comes first because the line is moved into m_lines afterwards and would be empty by
    // then.
    if (m_echo)
        m_echo(line);
    m_lines.push_back(std::move(line));
}

void Report::Call(const std::string& call, const std::string& answer)
{
    Add("call " + call + " -> " + answer);
}

void Report::Message(const std::string& text)
{
    Add("message " + text);
}

void Report::Error(int code, const std::string& text)
{
    Add("error " + std::to_string(code) + " " + text);
}

void Report::Note(const std::string& text)
{
    Add("note " + text);
}

std::string Report::Text() const
{
    std::string text;
    for (const auto& line : m_lines)
        text += line + "\n";
    return text;
}

// Matches the start of a line, so the words the writers above put first serve as filters:
// Has("error ") finds reported errors, Has("call InitPlugin") that one call. An empty prefix
// matches as soon as there is one line.
bool Report::Has(const std::string& prefix) const
{
    // compare clips its range to the line's length, so a line shorter than the prefix just
    // compares unequal.
    for (const auto& line : m_lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// --- Helpers ------------------------------------------------------------------

std::string Narrow(const char16_t* text)
{
    if (!text)
        return "(null)";
    // A text that cannot be converted yields a placeholder instead of a console error. Guard
    // depends on this: it calls Narrow from inside its own catch handler, where a new error would
    // escape to Guard's caller.
    try {
        return VDSTD::W2A(text);
    } catch (VDERR::Error* error) {
        if (error)
            error->Release();
        return "(bad text)";
    }
}

// Console errors are thrown as pointers, so the handler that catches one must release it. The
// `error` argument is written only on failure; after a success it still holds whatever an earlier
// call left there, so test the return value and not the code.
bool Guard(const std::function<void()>& call, CaughtError& error)
{
    try {
        call();
        return true;
    } catch (VDERR::Error* raised) {
        // A null pointer can be thrown as well; it has nothing to ask or release, so it gets a
        // fixed code and text.
        if (!raised) {
            error.code = VDERR::kNullError;
            error.text = "null console error";
            return false;
        }
        // Code, module, message and parameter are copied out before Release, since the object may
        // be gone after it. The text reads "module: message (parameter)", with the bracket left
        // out when there is no parameter.
        error.code = raised->GetCode();
        error.text = std::string(raised->GetModule()) + ": " +
                     (raised->GetMessage() ? Narrow(raised->GetMessage()) : std::string());
        if (raised->GetParam())
            error.text += " (" + Narrow(raised->GetParam()) + ")";
        raised->Release();
    } catch (const std::exception& e) {
        // Exceptions that are not console errors carry no console code; -1 stands for them, and
        // they too stop here instead of unwinding into the caller.
        error.code = -1;
        error.text = std::string("foreign exception: ") + e.what();
    } catch (...) {
        error.code = -1;
        error.text = "foreign exception";
    }
    return false;
}

namespace {

// [global] Product and Version of product.cfg; empty when absent.
std::pair<std::string, std::string> ReadProductConfig(const std::string& path)
{
    // A file that cannot be opened makes the first getline fail, so the loop body is skipped and
    // both strings stay empty.
    std::ifstream in(path);
    std::string line;
    std::string section;
    std::pair<std::string, std::string> answer;
    while (std::getline(in, line)) {
        // Strips the carriage return of files with CRLF line ends, and trailing blanks. Leading
        // blanks stay, so an indented key does not match below.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // For "[global]", eight characters, substr(1, 6) gives "global". The size test keeps a
        // lone bracket from being read as a header.
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // The first equals sign splits the line, so a value may contain further ones. When a key
        // is repeated in the section, the last one wins.
        const size_t equal = line.find('=');
        if (section != "global" || equal == std::string::npos)
            continue;
        const std::string key = line.substr(0, equal);
        if (key == "Product")
            answer.first = line.substr(equal + 1);
        else if (key == "Version")
            answer.second = line.substr(equal + 1);
    }
    return answer;
}

// Qt keys the plug-in asks GetKeyState about.
int VirtualKey(int key)
{
    // Zero means a key whose state is not tracked, and eventFilter skips it. Qt reports Shift+Tab
    // as Key_Backtab and the keypad's Enter as Key_Enter; both fold into the one virtual key that
    // stands for the physical action.
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return win32::VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return win32::VK_RETURN;
    case Qt::Key_Shift:
        return win32::VK_SHIFT;
    case Qt::Key_Control:
        return win32::VK_CONTROL;
    case Qt::Key_Alt:
        return win32::VK_MENU;
    case Qt::Key_Escape:
        return win32::VK_ESCAPE;
    case Qt::Key_Left:
        return win32::VK_LEFT;
    case Qt::Key_Up:
        return win32::VK_UP;
    case Qt::Key_Right:
        return win32::VK_RIGHT;
    case Qt::Key_Down:
        return win32::VK_DOWN;
    case Qt::Key_F1:
        return win32::VK_F1;
    default:
        return 0;
    }
}

// Routes native messages sent to the host's page windows to their sheet and
// keeps the window layer's key state in step with Qt's key events.
class HostFilters final : public QObject, public QAbstractNativeEventFilter
{
public:
    // The host whose sheet receives the messages (one at a time), or null.
    Host* host = nullptr;

    // Returning false lets the message go on to its normal handling. That happens for foreign
    // event types, while no sheet is open, and when the sheet does not answer the message.
    bool nativeEventFilter(const QByteArray& type, void* message, long* result) override
    {
        if (type != "windows_generic_MSG" || !message)
            return false;
        Sheet* sheet = host ? host->CurrentSheet() : nullptr;
        if (!sheet)
            return false;
        // The cast is valid only because the type name was compared first; for other names
        // `message` points to a different structure.
        const auto* msg = static_cast<const win32::MSG*>(message);
        return sheet->HandleMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam, result);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event passes here before its receiver: one posted from
        // another thread was released at its own address for the thread
        // sanitizer (pyx/tsan_order.h), which the receiver acquires
        // only after this read.
        pyx::TsanAcquire(event);
        // Installed on the application, this runs before the receiver's own handler, so a plug-in
        // that asks for the key state while handling a press already sees the key as down. The
        // event itself is not consumed.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (const int vk = VirtualKey(key->key()))
                win32::SetKeyState(vk, event->type() == QEvent::KeyPress);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Made by the first Start and reused by later ones, so that the filters are installed once. What
// changes between hosts is only its `host` pointer.
HostFilters* g_filters = nullptr;

} // namespace

std::u16string Wide(const std::string& text)
{
    return VDSTD::A2W(text.data(), text.size());
}

bool FileExists(const std::string& path)
{
    // True for folders too, as stat is not asked for the kind of entry. Any failure of stat, such
    // as a parent folder that may not be searched, reads as absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool ParseTraceLevel(const std::string& text, uint32_t& level)
{
    // At most four digits: anything longer is out of range, and the value
    // never overflows.
    if (text.empty() || text.size() > 4)
        return false;
    // Builds the number from the left: "12" gives 1, then 1 * 10 + 2 = 12. Four digits reach 9999
    // at most. `level` is written only after the range test, so a refused text leaves the caller's
    // value as it was.
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value > kMaxTraceLevel)
        return false;
    level = value;
    return true;
}

std::vector<std::string> TaskTypes(const std::string& product)
{
    // Only this exact product name gets the short list; any other name, the empty one included,
    // gets all five types.
    if (product == "VZMT")
        return {"VmAllScannerTaskType", "VmListScannerTaskType"};
    return {"VmAllScannerTaskType", "VmListScannerTaskType", "UpdaterTaskType", "RollbackTaskType",
            "AutopatchTaskType"};
}

Host::Host(HostOptions options) : m_options(std::move(options)), m_run(new RunFiles) {}

Host::~Host()
{
    // A host that was started but not stopped is stopped here, without the unload check. Stop
    // already closes the sheet and drops the objects; the calls further down matter when no module
    // was ever loaded and are harmless repeats otherwise.
    if (m_module)
        Stop(false);
    // Another host may have taken the filters over in its own Start; then the pointer is not this
    // host's to clear.
    if (g_filters && g_filters->host == this)
        g_filters->host = nullptr;
    // The storages over the scratch copies go before their folder, and the
    // locks only once nothing of the run writes any more.
    CloseSheet();
    m_objects.reset();
    m_run.reset();
}

std::string Host::TraceFolder() const
{
    return m_options.hostFolder + "/trace";
}

// Takes two codes: `code` goes into the report, `exitCode` is returned unchanged, so that a caller
// can report and leave in one return statement.
int Host::Fail(int exitCode, int code, const std::string& text)
{
    m_report.Error(code, text);
    return exitCode;
}

// Takes over one reference, which Stop gives back after the module has been freed. Null is
// ignored, so a caller may pass on an answer it has not checked.
void Host::KeepContainer(VDSTD::VDBaseQI* object)
{
    if (object)
        m_containers.push_back(object);
}

void Host::WriteRegistry(const std::u16string& productCode, const std::u16string& version)
{
    // The trailing backslash lets `set` append the subkey directly: product "P" and version "1.0"
    // give a path that ends in "Products\P\1.0\settings\environment".
    const std::u16string key = u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\" + productCode +
                               u"\\" + version + u"\\settings\\";
    // Opens and closes the key for each value. A failure is reported and the next value is still
    // tried, so one bad value does not hold back the rest.
    auto set = [&](const std::u16string& sub, const char16_t* name, uint32_t type,
                   const std::vector<uint8_t>& bytes) {
        win32::RegKey handle = nullptr;
        if (win32::CreateRegistryKey(win32::kRegLocalMachine, (key + sub).c_str(),
                                     win32::kKeyAllAccess, &handle) != 0) {
            m_report.Error(-1, "registry key " + Narrow((key + sub).c_str()) + " cannot be made");
            return;
        }
        if (win32::SetRegistryValue(handle, name, type, bytes.data(), uint32_t(bytes.size())) != 0)
            m_report.Error(-1, "registry value " + Narrow(name) + " cannot be written");
        win32::CloseRegistryKey(handle);
    };
    auto text = [](const std::string& value) {
        std::u16string wide = Wide(value);
        std::vector<uint8_t> bytes;
        // Registry strings are UTF-16 with the low byte first, and the terminator counts as part
        // of the data: "en" becomes 65 00 6E 00 00 00.
        for (char16_t unit : wide) {
            bytes.push_back(uint8_t(unit & 0xFF));
            bytes.push_back(uint8_t(unit >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    };
    // Also low byte first, whatever the machine's byte order: 300 is 0x12C and becomes 2C 01 00
    // 00.
    auto dword = [](uint32_t value) {
        return std::vector<uint8_t>{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                    uint8_t(value >> 24)};
    };
    // Both folders exist before the values that name them are written.
    MakeFolders(m_options.hostFolder + "/data");
    MakeFolders(TraceFolder());
    set(u"environment", u"lang", win32::kRegSz, text(m_options.language));
    set(u"environment", u"DataFolder", win32::kRegSz, text(m_options.hostFolder + "/data"));
    set(u"environment", u"IsFstec", win32::kRegDword, dword(m_options.fstec ? 1 : 0));
    set(u"Trace", u"TraceToFileEnable", win32::kRegDword, dword(m_options.traceToFile ? 1 : 0));
    set(u"Trace", u"TraceToFileLevel", win32::kRegDword, dword(m_options.traceLevel));
    set(u"Trace", u"TraceFileFolder", win32::kRegSz, text(TraceFolder()));
}

int Host::CheckLanguage()
{
    // The languages are the resource folders of the plug-in's skin; the
    // plug-in would show another language's pages for any other code.
    const std::string resources = m_options.pluginFolder + "/skin/resources";
    DIR* dir = opendir(resources.c_str());
    // Without the folder there is nothing to compare with, so the language is accepted and the
    // report notes that it was not checked.
    if (!dir) {
        m_report.Note("the plug-in folder has no skin/resources: the language " +
                      m_options.language + " is not checked");
        return kExitOk;
    }
    std::vector<std::string> languages;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info;
        // Skips hidden entries along with "." and "..", plain files, and "neutral", which
        // therefore is refused as a language. stat needs the full path because d_name is relative
        // to the opened folder.
        if (name[0] != '.' && name != "neutral" &&
            stat((resources + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            languages.push_back(name);
    }
    closedir(dir);
    if (std::find(languages.begin(), languages.end(), m_options.language) != languages.end())
        return kExitOk;
    // readdir gives no particular order; sorting keeps the message the same from run to run.
    std::sort(languages.begin(), languages.end());
    std::string list;
    for (const auto& language : languages)
        list += (list.empty() ? "" : ", ") + language;
    return Fail(kExitUsage, 0,
                "unknown language " + m_options.language + "; the plug-in folder has: " + list);
}

int Host::CheckTaskType(const std::string& taskType)
{
    const std::vector<std::string> known = TaskTypes();
    if (std::find(known.begin(), known.end(), taskType) != known.end())
        return kExitOk;
    // Builds "a, b, c": the separator goes in front of every entry but the first, which is
    // recognised by the list still being empty.
    std::string list;
    for (const auto& type : known)
        list += (list.empty() ? "" : ", ") + type;
    return Fail(kExitUsage, 0,
                "unknown task type " + taskType + "; the task types of " +
                    (m_product.empty() ? std::string("the product") : m_product) + ": " + list);
}

// The order of the steps matters: checks, folder and lock, environment, registry values, messages
// and filters, and only then the plug-in. After a failure past LoadModule the module stays in
// m_module, and Stop or the destructor frees it.
int Host::Start()
{
    if (!QApplication::instance())
        return Fail(kExitUsage, -1, "no QApplication");
    // Checked before the folder is made or locked, so a mistyped language leaves nothing behind on
    // disk. The test relies on kExitOk being zero.
    if (const int checked = CheckLanguage())
        return checked;
    MakeFolders(m_options.hostFolder);
    // A host folder is one run's at a time, from before the plug-in loads:
    // the plug-in's storages in its data folder take one writer, and a
    // second run would start without them (its stored inventory among
    // them) after waiting for them; its registry values are shared too.
    if (const int held = LockHostFolder())
        return held;
    // The registry and the data-protection key live in the host's folder.
    setenv("VZM_REGISTRY_ROOT", (m_options.hostFolder + "/registry").c_str(), 1);
    // Both variables must be set before WriteRegistry runs and before the module loads. The last
    // argument replaces a value inherited from the caller's environment.
    setenv("VZM_DATA_PROTECTION_DIR", (m_options.hostFolder + "/keys").c_str(), 1);
    const auto product = ReadProductConfig(m_options.pluginFolder + "/product.cfg");
    m_product = product.first;
    m_version = product.second;
    // Both names are parts of the registry path, so with either one missing there is no key to
    // write to. The start goes on regardless.
    if (product.first.empty() || product.second.empty())
        m_report.Note("product.cfg names no product: no registry values written");
    else
        WriteRegistry(Wide(product.first), Wide(product.second));

    // Registering the same text yields the same number for everyone who asks, which is how host
    // and pages agree on these messages without a shared constant.
    m_messages.modified = win32::RegisterWindowMessageA("RWM_VDODCON_PPN_PAGE_MODIFIED");
    m_messages.setWizButton = win32::RegisterWindowMessageA("RWM_PPN_PAGE_SET_WIZBUTTON");
    m_messages.pressWizButton = win32::RegisterWindowMessageA("RWM_PPN_PAGE_PRESS_WIZBUTTON");
    m_messages.setReadOnly = win32::RegisterWindowMessageA("RWM_VDODCON_PPN_SET_READONLY");
    if (!g_filters) {
        g_filters = new HostFilters;
        QAbstractEventDispatcher::instance()->installNativeEventFilter(g_filters);
        qApp->installEventFilter(g_filters);
    }
    g_filters->host = this;

    const std::string path = m_options.pluginFolder + "/" + m_options.moduleName;
    win32::ModuleHandle module = win32::LoadModule(path.c_str());
    if (!module)
        return Fail(kExitLoadFailed, int(win32::GetLastError()), "LoadModule " + path);
    // Set only after a successful load, since Stop takes a non-null m_module to mean that there is
    // something to free.
    m_module = module;
    m_report.Call("LoadModule(" + m_options.moduleName + ")", "ok");
    // Each export is stored through the address of its member pointer. GetTracer has no slot: the
    // module must export it, but the host does not call it.
    struct Export
    {
        const char* name;
        void** slot;
    } exports[] = {{"InitPlugin", reinterpret_cast<void**>(&m_init)},
                   {"DeinitPlugin", reinterpret_cast<void**>(&m_deinit)},
                   {"GetAccessor", reinterpret_cast<void**>(&m_getAccessor)},
                   {"QueryPluginInterface", reinterpret_cast<void**>(&m_query)},
                   {"GetTracer", nullptr}};
    for (const Export& e : exports) {
        void* address = win32::GetProcAddress(module, e.name);
        if (!address)
            return Fail(kExitMissingExport, 127, std::string("missing export ") + e.name);
        if (e.slot)
            *e.slot = address;
    }

    // Only InitPlugin lies between the two clock readings; loading the module and looking up the
    // exports are not part of m_initDuration.
    m_initStart = std::chrono::steady_clock::now();
    const bool initialized = m_init();
    m_initDuration = std::chrono::steady_clock::now() - m_initStart;
    m_report.Call("InitPlugin()", initialized ? "true" : "false");
    if (!initialized)
        return Fail(kExitInitFailed, 0, "InitPlugin failed; see the traces in " + TraceFolder());
    // From here on Stop must call DeinitPlugin. After a failed InitPlugin the flag stays false,
    // and Stop frees the module without that call.
    m_initialized = true;

    m_accessor = m_getAccessor();
    m_report.Call("GetAccessor()", m_accessor ? "accessor" : "null");
    if (!m_accessor)
        return Fail(kExitInitFailed, 0, "no accessor");
    std::string name;
    std::string version;
    CaughtError error;
    if (!Guard(
            [&] {
                name = Narrow(m_accessor->GetProductName());
                version = Narrow(m_accessor->GetProductVersion());
            },
            error))
        return Fail(kExitConsoleError, error.code, "GetProductName: " + error.text);
    m_report.Call("GetProductName()", name);
    m_report.Call("GetProductVersion()", version);
    m_title = name + " " + version;

    void* object = nullptr;
    const int32_t found = m_query("VDPlugin::ICompatibilityInfo", &object);
    m_report.Call("QueryPluginInterface(VDPlugin::ICompatibilityInfo)", std::to_string(found));
    // This interface is optional: a plug-in without it still starts, and an error from the query
    // is reported without changing the exit code. Release stands outside Guard so that it runs in
    // both cases.
    if (found && object) {
        auto* info = static_cast<VDPlugin::ICompatibilityInfo*>(object);
        bool answer = false;
        if (Guard([&] { answer = info->QueryCompatibility(nullptr, nullptr, nullptr, nullptr); },
                  error))
            m_report.Call("QueryCompatibility()", answer ? "true" : "false");
        else
            m_report.Error(error.code, "QueryCompatibility: " + error.text);
        info->Release();
    }
    return kExitOk;
}

int Host::OpenSheet(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                    VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, const std::string& taskType)
{
    // There is one sheet at a time. The old one is released before a new configurator is asked
    // for, even if the new one then turns out not to exist.
    CloseSheet();
    if (!m_accessor)
        return Fail(kExitInitFailed, 0, "not started");
    // A sheet can be opened without files: the empty ObjectFiles names neither a policy nor a
    // task. Objects loaded earlier are kept and used as they are.
    if (!m_objects)
        LoadObjects({});
    const std::u16string task = Wide(taskType);
    VDSTD::CAutoPtr<VDPlugin::IVDConfigurator> configurator;
    CaughtError error;
    const std::string call = "GetConfigurator(" + std::to_string(type) + ", " +
                             std::to_string(pageType) + ", " +
                             (taskType.empty() ? "(null)" : taskType) + ")";
    // An empty task type is passed as a null pointer, not as an empty string, and shows as
    // "(null)" in the report.
    if (!Guard(
            [&] {
                configurator = m_accessor->GetConfigurator(
                    type, pageType, taskType.empty() ? nullptr : task.c_str());
            },
            error)) {
        m_report.Call(call, "error " + std::to_string(error.code));
        return Fail(kExitConsoleError, error.code, "GetConfigurator: " + error.text);
    }
    m_report.Call(call, configurator ? "configurator" : "null");
    // A null answer is not treated as an error: it gets a note and an exit code of its own, so a
    // caller can tell "no such sheet" from a raised error.
    if (!configurator) {
        m_report.Note("no configurator");
        return kExitNoConfigurator;
    }
    m_sheet = std::make_unique<Sheet>(*this, std::move(configurator), type, pageType, taskType);
    // Shown before the first page is created, so that it paints at once.
    m_sheet->show();
    const int opened = m_sheet->Open();
    // A sheet that could not be opened is not left behind half built; afterwards the host has no
    // sheet, just as before the call.
    if (opened != kExitOk)
        CloseSheet();
    return opened;
}

void Host::CloseSheet()
{
    // Makes repeated calls harmless, which the destructor, Stop and OpenSheet count on.
    if (!m_sheet)
        return;
    // The plug-in's pages and configurator are released while m_sheet is still set and its windows
    // still exist; only then is the widget itself destroyed.
    m_sheet->ReleaseAll();
    m_sheet.reset();
}

int Host::ApplyDefaults(int32_t scope, const std::string& taskType)
{
    if (!m_query)
        return Fail(kExitInitFailed, 0, "not started");
    void* object = nullptr;
    const int32_t found = m_query("VDPlugin::IDefaultsProvider2", &object);
    m_report.Call("QueryPluginInterface(VDPlugin::IDefaultsProvider2)", std::to_string(found));
    if (!found || !object)
        return Fail(kExitConsoleError, 0, "no defaults provider");
    // Takes over the reference that the query returned, so the early returns below need no Release
    // of their own.
    VDSTD::CAutoPtr<VDPlugin::IDefaultsProvider2> provider(
        static_cast<VDPlugin::IDefaultsProvider2*>(object));
    // The consent dialog's owner: a window of the host's own.
    QWidget owner;
    owner.setWindowTitle(QString::fromStdString(m_title));
    CaughtError error;
    const std::u16string task = Wide(taskType);
    const std::string call =
        taskType.empty()
            ? "ApplyDefaultPolicySettings(" + std::to_string(scope) + ")"
            : "ApplyDefaultTaskSettings(" + std::to_string(scope) + ", " + taskType + ")";
    // The interfaces and the owner window are handed over before the defaults are applied. An
    // empty task type selects the policy settings, any other the settings of that task.
    const bool ok = Guard(
        [&] {
            provider->SetInterfaces(Objects());
            provider->SetParentWindow(win32::qt::RegisterHostWidget(&owner, {}));
            using Scope = VDPlugin::IDefaultsProvider::SCOPE;
            if (taskType.empty())
                provider->ApplyDefaultPolicySettings(Scope(scope));
            else
                provider->ApplyDefaultTaskSettings(Scope(scope), task.c_str());
        },
        error);
    m_report.Call(call, ok ? "ok" : "error " + std::to_string(error.code));
    if (!ok)
        return Fail(kExitConsoleError, error.code, "defaults: " + error.text);
    // Reached only after success, so a failed call leaves the files unwritten.
    return WriteObjects();
}

int Host::MakeDefaultFile(const std::string& path, const std::string& taskType)
{
    // An existing file is left untouched and its content is not looked at; delete it first to get
    // fresh defaults.
    if (FileExists(path))
        return kExitOk;
    // The conditional below yields a reference to one of the two members, so the path lands in the
    // policy or in the task field and the other stays empty.
    ObjectFiles files;
    (taskType.empty() ? files.policy : files.task) = path;
    if (const int loaded = LoadObjects(files))
        return loaded;
    // A task file needs a task record before the defaults can be applied to it; a policy file goes
    // straight to ApplyDefaults. The record is built from a newly created task with an empty
    // schedule.
    if (!taskType.empty()) {
        CaughtError error;
        const bool ok = Guard(
            [&] {
                VDSCH::Task* task = VDSCH_CreateTask();
                VDSCH::Schedule* schedule = VDSCH_CreateEmptySchedule();
                task->SetSchedule(schedule);
                VDSCH_DeleteSchedule(schedule);
                const VDSTD::CAutoPtr<VDPAR::Params> info(VDPAR_CreateParams());
                const VDSTD::CAutoPtr<VDPAR::Params> scheduleParams(VDPAR_CreateParams());
                VDSTD::CAutoPtr<VDPAR::Params> record;
                // Guard would catch the error further out, but by then the task pointer is out of
                // reach. So the task is deleted here and the error thrown on for Guard to record.
                try {
                    record.Attach(VDPRTS_SerializeTaskToParams(
                        Wide(m_product).c_str(), Wide(m_version).c_str(), Wide(taskType).c_str(),
                        task, info.get(), scheduleParams.get()));
                } catch (...) {
                    VDSCH_DeleteTask(task);
                    throw;
                }
                VDSCH_DeleteTask(task);
                VDSTD::AKWSTRARR names;
                record->GetNames(&names);
                // Copies the record value by value into the loaded task object, so the object that
                // will be written stays the same one and entries under other names survive.
                for (uint32_t i = 0; i < names.count; ++i)
                    m_objects->task->SetValue(
                        names.At(i),
                        VDSTD::CAutoPtr<VDPAR::Value>(record->GetValue(names.At(i))).get());
                VDSTD_FreeArrayWSTR(&names);
            },
            error);
        if (!ok)
            return Fail(kExitConsoleError, error.code,
                        "the task record of " + path + ": " + error.text);
    }
    // Applies the defaults on top of the record and writes the file through WriteObjects.
    return ApplyDefaults(0, taskType);
}

int Host::FirstTimeSetup(int32_t mode, const std::string& folder)
{
    if (!m_query)
        return Fail(kExitInitFailed, 0, "not started");
    void* object = nullptr;
    const int32_t found = m_query("VDPlugin::IFirstTimeProductSetup", &object);
    m_report.Call("QueryPluginInterface(VDPlugin::IFirstTimeProductSetup)", std::to_string(found));
    if (!found || !object)
        return Fail(kExitConsoleError, 0, "no first-time set-up");
    VDSTD::CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup(
        static_cast<VDPlugin::IFirstTimeProductSetup*>(object));
    CaughtError error;
    VDPAR::Params* list = nullptr;
    // The list comes back through a pointer argument, so it starts as null and is looked at only
    // after the call succeeded.
    if (!Guard([&] { setup->GetObjectsList(mode, nullptr, nullptr, &list); }, error)) {
        m_report.Call("GetObjectsList(" + std::to_string(mode) + ")",
                      "error " + std::to_string(error.code));
        return Fail(kExitConsoleError, error.code, "GetObjectsList: " + error.text);
    }
    // The list is the console's to release, after the plug-in is gone.
    KeepContainer(list);
    VDSTD::AKWSTRARR names;
    if (list)
        list->GetNames(&names);
    m_report.Call("GetObjectsList(" + std::to_string(mode) + ")",
                  std::to_string(names.count) + " objects");
    MakeFolders(folder);
    QWidget owner;
    const VDPlugin::HWND parent = win32::qt::RegisterHostWidget(&owner, {});
    int result = kExitOk;
    // Stops at the first object that fails. The failures inside leave with break and not return,
    // so that the names are freed after the loop.
    for (uint32_t i = 0; i < names.count && result == kExitOk; ++i) {
        const std::string name = Narrow(names.At(i));
        int32_t type = 0;
        int32_t id = 0;
        std::string typeName;
        bool run = false;
        if (!Guard(
                [&] {
                    VDSTD::CAutoPtr<VDPAR::Value> entry(list->GetValue(names.At(i)));
                    VDSTD::CAutoPtr<VDPAR::Params> fields(entry->GetParams());
                    // Wraps each looked-up value in an owning pointer that lives until the end of
                    // the statement using it, long enough for Narrow to copy the type name.
                    auto field = [&](const char16_t* n) {
                        return VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::GetValue(fields.get(), n));
                    };
                    type = field(u"TYPE")->GetInt();
                    id = field(u"ID")->GetInt();
                    typeName = Narrow(field(u"TYPE_NAME")->GetString());
                    run = field(u"RUN")->GetBool();
                },
                error)) {
            result = Fail(kExitConsoleError, error.code, "object " + name + ": " + error.text);
            break;
        }
        // RUN is only written to the report; the settings are fetched whether it is set or not.
        m_report.Note("object \"" + name + "\" TYPE=" + std::to_string(type) + " ID=" +
                      std::to_string(id) + " TYPE_NAME=" + typeName + " RUN=" + (run ? "1" : "0"));
        // Type 0 is a policy; anything else is a task.
        const std::string file = folder + "/" + std::to_string(id) + ".params";
        // Fresh, but only once no other run holds it.
        if ((result = LockForTheRun(file)) != kExitOk)
            break;
        // With folder "out" and ID 7 the file is out/7.params. Removing the old file makes the
        // object start empty; that there may be none to remove is expected, so the result is not
        // looked at.
        unlink(file.c_str());
        ObjectFiles files;
        if (type == 0)
            files.policy = file;
        else
            files.task = file;
        if ((result = LoadObjects(files)) != kExitOk)
            break;
        // The objects just loaded for this one ID are what the plug-in fills in; WriteObjects then
        // saves them before the next round replaces them.
        const bool ok = Guard([&] { setup->GetObjectSettings(parent, id, Objects()); }, error);
        m_report.Call("GetObjectSettings(" + std::to_string(id) + ")",
                      ok ? "ok" : "error " + std::to_string(error.code));
        if (!ok)
            result = Fail(kExitConsoleError, error.code, "GetObjectSettings: " + error.text);
        else
            result = WriteObjects();
    }
    VDSTD_FreeArrayWSTR(&names);
    // The closing step runs only when all objects were fetched and written, or when the list had
    // none.
    if (result == kExitOk) {
        const bool ok = Guard([&] { setup->PostSetupStep(nullptr, nullptr); }, error);
        m_report.Call("PostSetupStep()", ok ? "ok" : "error " + std::to_string(error.code));
        if (!ok)
            result = Fail(kExitConsoleError, error.code, "PostSetupStep: " + error.text);
    }
    // Drops the last object's storages, so that a sheet opened next loads its own instead of
    // editing that object's file.
    m_objects.reset();
    return result;
}

int Host::LocalizeStatistics(const std::string& source, const std::string& destination)
{
    if (!m_accessor)
        return Fail(kExitInitFailed, 0, "not started");
    CaughtError error;
    VDSTD::CAutoPtr<VDPAR::Params> in;
    // Covers a missing file as well as a malformed one, since both arrive as an error raised by
    // the reader.
    if (!Guard([&] { in.Attach(VDPAR::ReadParamsFile(source)); }, error))
        return Fail(kExitUnreadableFile, error.code, "cannot read " + source + ": " + error.text);
    VDSTD::CAutoPtr<VDPAR::Params> out(VDPAR_CreateParams());
    const bool ok = Guard(
        [&] {
            VDPlugin::IVDLocalizer* localizer = m_accessor->GetLocalizer();
            // Raising the error here, inside Guard, sends a missing localizer down the same path
            // as a failure of the localizer itself.
            if (!localizer)
                VDERR_throwError("VDSTD", VDERR::kFailure, __FILE__, __LINE__, u"no localizer");
            localizer->LocalizeStatistic(in.get(), out.get());
        },
        error);
    m_report.Call("LocalizeStatistic()", ok ? "ok" : "error " + std::to_string(error.code));
    if (!ok)
        return Fail(kExitConsoleError, error.code, "LocalizeStatistic: " + error.text);
    // The destination is written only after the localizer succeeded, so a failed run does not
    // replace an earlier result.
    if (!Guard([&] { VDPAR::WriteParamsFile(destination, out.get()); }, error))
        return Fail(kExitUnreadableFile, error.code, "cannot write " + destination);
    return kExitOk;
}

// A second call finds m_module null and returns at once. With `check` set, the result tells
// whether modules of the plug-in folder stayed loaded; the clean-up is complete either way.
int Host::Stop(bool check, bool deinitFromThread)
{
    if (!m_module)
        return kExitOk;
    if (m_initialized) {
        if (deinitFromThread) {
            // Lets this thread notice the end of DeinitPlugin while it keeps handling events. A
            // plain join would block both sides for good, as the worker waits for work that has to
            // run on this thread.
            std::atomic<bool> done{false};
            std::thread worker([&] {
                m_deinit();
                done = true;
            });
            // The plug-in's teardown runs on this (the GUI) thread.
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Returns almost at once, since `done` is set by the worker's last statement; the join
            // is still required before the thread object is destroyed.
            worker.join();
            m_report.Call("DeinitPlugin() from a worker thread", "done");
        } else {
            m_deinit();
            m_report.Call("DeinitPlugin()", "done");
        }
        m_initialized = false;
    }
    // A sheet left open is released after the plug-in was told to stop.
    CloseSheet();
    // The storages and the accessor go before the module is freed. The null accessor also makes
    // OpenSheet and LocalizeStatistics answer "not started" from now on.
    m_objects.reset();
    m_accessor = nullptr;
    win32::FreeModule(static_cast<win32::ModuleHandle>(m_module));
    m_module = nullptr;
    int result = kExitOk;
    if (check) {
        // Every module of the plug-in folder must be gone but the console
        // libraries the host shares and the form builder, which the plug-in
        // keeps mapped on purpose: Qt destroys its per-thread data only when
        // the application ends, calling into it.
        std::vector<std::string> remaining;
        if (DIR* dir = opendir(m_options.pluginFolder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // The length test comes first because size() - 3 would wrap around for shorter
                // names and compare would throw. "a.so", four characters, is the shortest name
                // that is looked at.
                if (name.size() < 4 || name.compare(name.size() - 3, 3, ".so") != 0 ||
                    name == "vdconsole.so" || name == "win32_window.so" || name == "formhost.so")
                    continue;
                const std::string path = m_options.pluginFolder + "/" + name;
                if (win32::FindLoadedModule(path.c_str(), false))
                    remaining.push_back(name);
            }
            closedir(dir);
        }
        if (remaining.empty()) {
            m_report.Note("unload check: no module of the plug-in folder is loaded");
        } else {
            std::string list;
            for (const auto& name : remaining)
                list += " " + name;
            result = Fail(kExitUnloadCheck, 0, "still loaded:" + list);
        }
    }
    // Runs after FreeModule, and also when the unload check failed. The list is cleared below, so
    // that a later start and stop does not release the same objects twice.
    for (VDSTD::VDBaseQI* container : m_containers)
        container->Release();
    if (!m_containers.empty())
        m_report.Note("released " + std::to_string(m_containers.size()) + " containers");
    m_containers.clear();
    return result;
}

} // namespace console_host
