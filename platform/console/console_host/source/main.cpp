// console_host: the command line over the host library. See
// docs/console-host.md for the options, the files and the exit codes.
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "run_files.h"
#include "steps.h"

#include <console/vderr.h>

#include <QApplication>
#include <QDateTime>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;

// What Parse makes of the arguments, read afterwards by main, InitDefaults and MakeVmRecords. An
// empty text means that the option was not given. The two types are plain integers because
// --configurator takes a number; main casts them to the plug-in's enumerations for OpenSheet.
struct CommandLine
{
    console_host::HostOptions host;
    console_host::ObjectFiles files;
    int type = IVDConfigurator::GROUP_POLICY_CONFIGURATOR;
    int pageType = IVDConfigurator::PROPERTY_PAGES;
    std::string taskType;
    std::string screenshots;
    std::string steps;
    std::string reportFile;
    std::string firstTime;
    std::string statisticsIn;
    std::string statisticsOut;
    bool timing = false;
    bool checkUnload = false;
    bool deinitFromThread = false;
    bool initDefaults = false;
    bool noSheet = false;
    // --make-vm-records N: the cluster page's files for N machines, and
    // nothing else.
    bool makeVmRecords = false;
    std::string vmCount;
};

void Usage()
{
    std::cerr
        << "usage: console_host --plugin-dir DIR [options]\n"
           "  --host-dir DIR          the host's folder (default $XDG_DATA_HOME/vzm_console_host)\n"
           "  --module NAME           the plug-in module (default vzm_console.so)\n"
           "  --lang CODE             the console language (default en)\n"
           "  --policy FILE           the group policy file (default <host>/policy.params)\n"
           "  --local-policy          open the local policy (LOCAL_SETTINGS)\n"
           "  --configurator N        the configurator type (0 group policy, 1 local, 2 task, 12 "
           "cluster)\n"
           "  --task TYPE             the task's property sheet\n"
           "  --wizard TYPE           the task's wizard; --wizard policy: the policy wizard\n"
           "  --task-file FILE        the task file (default <host>/task-<TYPE>.params)\n"
           "  --template-policy FILE  --template-task FILE\n"
           "  --rbac FILE             --context FILE   --virtual-server UID\n"
           "  --private-network FILE  the private reputation network (default "
           "<host>/private_network.params)\n"
           "  --vm-records FILE       --cluster-nodes FILE   the cluster's VM view and security "
           "VMs\n"
           "  --svm FILE              the local policy's security VM (default <host>/svm.params)\n"
           "  --make-vm-records N     write the generator's records of a cluster of N machines\n"
           "                          (1 to 150000) with its security VMs and context into the\n"
           "                          host's folder, for --configurator 12, and end\n"
           "  --read-only             send the read-only message to every page\n"
           "  --timing                print the start and first-paint times\n"
           "  --screenshots DIR       one PNG per page, then close\n"
           "  --steps FILE            run the steps of FILE, then close\n"
           "  --init-defaults         make the run's missing default files (with --no-sheet: all\n"
           "                          of the host's folder) from the plug-in's defaults\n"
           "  --first-time DIR        run the first-time set-up into DIR\n"
           "  --statistics IN OUT     localize host statistics from IN into OUT\n"
           "  --no-sheet              open no sheet\n"
           "  --check-unload          verify after DeinitPlugin that the modules are gone\n"
           "  --deinit-from-thread    call DeinitPlugin from a worker thread\n"
           "  --trace-level N         the plug-in's trace level, 0-1000 (default 500: failures\n"
           "                          and warnings; 800 detail, 1000 parameter dumps)\n"
           "  --report FILE           write the report into FILE\n";
}

// An environment variable that is set but empty counts as not set. With XDG_DATA_HOME missing and
// HOME=/home/u the result is /home/u/.local/share/vzm_console_host; with neither, the path starts
// at the current folder.
std::string DefaultHostFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::string(data) + "/vzm_console_host";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/vzm_console_host";
}

// Works in two passes: the loop stores what the options say, and the part after it derives the
// paths that were not named. The defaults depend on the final host folder and configurator type,
// so the derivation must stay after the loop. A repeated option overwrites the earlier value.
// False makes main end with the usage text and kExitUsage.
bool Parse(int argc, char** argv, CommandLine& line)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as it stands and moves i past it, so the loop does not read it
        // as an option: in "--lang de --timing", "de" is consumed here and the loop goes on at
        // "--timing". False when the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string number;
        if (arg == "--plugin-dir") {
            if (!value(line.host.pluginFolder))
                return false;
        } else if (arg == "--host-dir") {
            if (!value(line.host.hostFolder))
                return false;
        } else if (arg == "--module") {
            if (!value(line.host.moduleName))
                return false;
        } else if (arg == "--lang") {
            if (!value(line.host.language))
                return false;
        } else if (arg == "--policy") {
            if (!value(line.files.policy))
                return false;
        } else if (arg == "--local-policy") {
            line.type = IVDConfigurator::LOCAL_POLICY_CONFIGURATOR;
        } else if (arg == "--configurator") {
            if (!value(number))
                return false;
            // --configurator, --local-policy, --task and --wizard write the same type, and the
            // last one given decides, except that the task name "policy" leaves it alone.
            line.type = std::atoi(number.c_str());
        } else if (arg == "--task" || arg == "--wizard") {
            if (!value(line.taskType))
                return false;
            line.pageType =
                arg == "--wizard" ? IVDConfigurator::WIZARD_PAGES : IVDConfigurator::PROPERTY_PAGES;
            // "policy" is no task type: it is cleared and the configurator type stays as it is.
            // "--wizard policy" thus asks for the wizard pages of the group policy, and together
            // with --local-policy for those of the local one.
            if (line.taskType == "policy")
                line.taskType.clear();
            else
                line.type = IVDConfigurator::TASK_CONFIGURATOR;
        } else if (arg == "--task-file") {
            if (!value(line.files.task))
                return false;
        } else if (arg == "--template-policy") {
            if (!value(line.files.templatePolicy))
                return false;
        } else if (arg == "--template-task") {
            if (!value(line.files.templateTask))
                return false;
        } else if (arg == "--rbac") {
            if (!value(line.files.rbac))
                return false;
        } else if (arg == "--context") {
            if (!value(line.files.context))
                return false;
        } else if (arg == "--vm-records") {
            if (!value(line.files.vmRecords))
                return false;
        } else if (arg == "--cluster-nodes") {
            if (!value(line.files.clusterNodes))
                return false;
        } else if (arg == "--make-vm-records") {
            line.makeVmRecords = true;
            if (!value(line.vmCount))
                return false;
        } else if (arg == "--svm") {
            if (!value(line.files.svm))
                return false;
        } else if (arg == "--private-network") {
            if (!value(line.files.privateNetwork))
                return false;
        } else if (arg == "--virtual-server") {
            if (!value(line.files.virtualServer))
                return false;
        } else if (arg == "--read-only") {
            line.host.readOnly = true;
        } else if (arg == "--timing") {
            line.timing = true;
        } else if (arg == "--screenshots") {
            if (!value(line.screenshots))
                return false;
        } else if (arg == "--steps") {
            if (!value(line.steps))
                return false;
        } else if (arg == "--report") {
            if (!value(line.reportFile))
                return false;
        } else if (arg == "--init-defaults") {
            line.initDefaults = true;
        } else if (arg == "--first-time") {
            if (!value(line.firstTime))
                return false;
        } else if (arg == "--statistics") {
            if (!value(line.statisticsIn) || !value(line.statisticsOut))
                return false;
        } else if (arg == "--no-sheet") {
            line.noSheet = true;
        } else if (arg == "--check-unload") {
            line.checkUnload = true;
        } else if (arg == "--deinit-from-thread") {
            line.deinitFromThread = true;
        } else if (arg == "--trace-level") {
            if (!value(number))
                return false;
            if (!console_host::ParseTraceLevel(number, line.host.traceLevel)) {
                std::cerr << "console_host: --trace-level takes a number from 0 to "
                          << console_host::kMaxTraceLevel << " (500 failures and warnings, 800 "
                          << "detail, 1000 parameter dumps), not \"" << number << "\"\n";
                return false;
            }
        } else {
            std::cerr << "console_host: unknown option " << arg << "\n";
            return false;
        }
    }
    // Settled before the defaults below, which are paths in this folder, and before the early
    // return, since --make-vm-records writes into it.
    if (line.host.hostFolder.empty())
        line.host.hostFolder = DefaultHostFolder();
    if (line.makeVmRecords)
        return true;
    if (line.host.pluginFolder.empty())
        return false;
    const std::string& folder = line.host.hostFolder;
    // The two kinds of policy get different default files, so that a local policy run does not
    // overwrite the group policy: with the host folder /h they are /h/local_policy.params and
    // /h/policy.params.
    if (line.files.policy.empty())
        line.files.policy = folder + (line.type == IVDConfigurator::LOCAL_POLICY_CONFIGURATOR
                                          ? "/local_policy.params"
                                          : "/policy.params");
    // Taken from the final type and not from the option, so "--configurator 1" and
    // "--local-policy" lead to the same run.
    line.files.localPolicy = line.type == IVDConfigurator::LOCAL_POLICY_CONFIGURATOR;
    if (line.files.task.empty() && !line.taskType.empty())
        line.files.task = folder + "/task-" + line.taskType + ".params";
    // The console always offers its private-network object; without the
    // file no private network is configured.
    if (line.files.privateNetwork.empty())
        line.files.privateNetwork = folder + "/private_network.params";
    // The cluster configurator gets the console's VM view and GUI calls,
    // and the cluster's security VMs when there is a file of them.
    line.files.cluster = line.type == IVDConfigurator::CLUSTER_CONFIGURATOR;
    // Fills in a default file only for the cluster configurator and only when it is on disk. The
    // difference matters to LoadObjects: an empty path is skipped, while a path that is set must
    // lead to an existing file.
    auto existing = [&](std::string& file, const char* name) {
        struct stat info;
        if (line.files.cluster && file.empty() && stat((folder + name).c_str(), &info) == 0)
            file = folder + name;
    };
    existing(line.files.vmRecords, "/vm_records.params");
    existing(line.files.clusterNodes, "/cluster_nodes.params");
    // The local policy's pages talk to the scripted security VM; the
    // other configurators are not offered one.
    if (line.files.localPolicy) {
        struct stat info;
        if (line.files.svm.empty() && stat((folder + "/svm.params").c_str(), &info) == 0)
            line.files.svm = folder + "/svm.params";
    } else if (!line.files.svm.empty()) {
        std::cerr << "console_host: --svm needs --local-policy\n";
        return false;
    }
    if (line.files.context.empty()) {
        struct stat info;
        if (stat((folder + "/context.params").c_str(), &info) == 0)
            line.files.context = folder + "/context.params";
    }
    return true;
}

// The plug-in's own defaults for the missing files the run opens: its group
// policy and its task. A run that opens no sheet makes every default file
// of the host's folder instead: the group policy and one task file per task
// type of the product. Only those files are locked; the host folder is the
// run's anyway.
int InitDefaults(Host& host, const CommandLine& line)
{
    const std::string& folder = line.host.hostFolder;
    std::vector<std::pair<std::string, std::string>> made; // path, task type
    if (line.noSheet) {
        made.emplace_back(folder + "/policy.params", "");
        for (const std::string& type : host.TaskTypes())
            made.emplace_back(folder + "/task-" + type + ".params", type);
    } else {
        // With a local policy the list stays empty and the function does nothing: the type cannot
        // be the local and the task configurator at once.
        if (!line.files.localPolicy)
            made.emplace_back(line.files.policy, "");
        if (line.type == IVDConfigurator::TASK_CONFIGURATOR && !line.taskType.empty())
            made.emplace_back(line.files.task, line.taskType);
    }
    for (const auto& file : made)
        if (const int result = host.MakeDefaultFile(file.first, file.second))
            return result;
    return console_host::kExitOk;
}

// The console failures the plug-in reports: the user is told what failed,
// and where in the plug-in's source it was reported goes to the host's
// trace file ("<host>/trace/console_host.log") only.
void RouteConsoleFailures(const std::string& traceFolder)
{
    console_host::MakeFolders(traceFolder);
    const std::string path = traceFolder + "/console_host.log";
    // The sink is called after this function has returned, so it holds its own copy of the path.
    // With level 500, text "open", module "M" and code 5 the message starts "console failure
    // (level 500, open): M 5".
    VDERR::SetFailureSink([path](const VDERR::FailureRecord& record) {
        std::string what = "console failure (level " + std::to_string(record.level);
        if (!record.text.empty())
            what += ", " + console_host::Narrow(record.text.c_str());
        what += "): " + (record.module.empty() ? std::string("(no error)")
                                               : record.module + " " + std::to_string(record.code));
        if (const char16_t* message = VDERR::DefaultMessage(record.code))
            what += " " + console_host::Narrow(message);
        if (!record.param.empty())
            what += " (" + console_host::Narrow(record.param.c_str()) + ")";
        // Static, so that calls from different threads share it: failures reported at the same
        // time must not mix their lines in the error output or in the file. With
        // --deinit-from-thread, for one, DeinitPlugin is called from a worker thread.
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        std::cerr << what << std::endl;
        // Opened in append mode for each failure and closed again at the end of the call, so the
        // line reaches the file even if the process dies soon after, and the lines of earlier runs
        // stay. The process id tells the runs apart.
        std::ofstream trace(path, std::ios::app);
        trace << QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString() << " pid "
              << getpid() << " " << what << " at " << record.file << ":" << record.line << "\n";
    });
}

// --make-vm-records: files only, no plug-in and no display.
int MakeVmRecords(const CommandLine& line)
{
    console_host::Report report;
    report.SetEcho([](const std::string& text) { std::cout << text << std::endl; });
    const std::string& count = line.vmCount;
    const unsigned long vms = std::strtoul(count.c_str(), nullptr, 10);
    // strtoul alone would accept too much: it reads "12x" as 12 and takes a sign, so the text must
    // consist of digits. Zero fails the lower bound, and a number too large for the type comes
    // back as the largest unsigned long, which fails the upper one. What passes fits the uint32_t
    // of the call below.
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || vms < 1 ||
        vms > console_host::kMaxClusterVms) {
        report.Error(0, "--make-vm-records takes a number of machines from 1 to " +
                            std::to_string(console_host::kMaxClusterVms) + ", not " + count);
        return console_host::kExitUsage;
    }
    return console_host::MakeVmRecords(uint32_t(vms), line.host.hostFolder, report);
}

} // namespace

// The stages up to the loading of the objects run only while the result is still kExitOk, so a
// failure skips those that follow. Host::Stop and the report file come at the end in either case.
int main(int argc, char** argv)
{
    // The option is searched for before QApplication is made, because QApplication needs a display
    // and would end the process on a machine without one.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--make-vm-records") {
            CommandLine line;
            if (!Parse(argc, argv, line)) {
                Usage();
                return console_host::kExitUsage;
            }
            return MakeVmRecords(line);
        }
    QApplication app(argc, argv);
    CommandLine line;
    // Parsed after QApplication, which takes the options that Qt itself knows, such as -platform,
    // out of argc and argv; Parse would refuse them as unknown.
    if (!Parse(argc, argv, line)) {
        Usage();
        return console_host::kExitUsage;
    }
    RouteConsoleFailures(line.host.hostFolder + "/trace");
    Host host(line.host);
    host.GetReport().SetEcho([](const std::string& text) { std::cout << text << std::endl; });
    // A run that another run's locks would refuse stops before the plug-in
    // loads anything.
    int result = line.noSheet ? console_host::kExitOk : host.ReserveFiles(line.files);
    if (result == console_host::kExitOk)
        result = host.Start();
    // Comes before InitDefaults, which would otherwise be asked for a default file of a task type
    // that the check refuses.
    if (result == console_host::kExitOk && line.type == IVDConfigurator::TASK_CONFIGURATOR &&
        !line.taskType.empty())
        result = host.CheckTaskType(line.taskType);
    if (result == console_host::kExitOk && line.initDefaults)
        result = InitDefaults(host, line);
    if (result == console_host::kExitOk && !line.statisticsIn.empty())
        result = host.LocalizeStatistics(line.statisticsIn, line.statisticsOut);
    if (result == console_host::kExitOk && !line.firstTime.empty())
        result = host.FirstTimeSetup(0, line.firstTime);
    if (result == console_host::kExitOk && !line.noSheet) {
        result = host.LoadObjects(line.files);
        if (result == console_host::kExitOk)
            result = host.OpenSheet(IVDConfigurator::tagCONFIGURATOR_TYPES(line.type),
                                    IVDConfigurator::tagPAGE_TYPES(line.pageType), line.taskType);
        if (Sheet* sheet = host.CurrentSheet()) {
            // The first of the three cases that applies is the whole run of the sheet. With both
            // --steps and --screenshots the steps win and are given the folder; they are also the
            // only case whose outcome becomes the result.
            if (!line.steps.empty()) {
                result = console_host::RunSteps(host, *sheet, line.steps, line.screenshots);
            } else if (!line.screenshots.empty()) {
                console_host::ShootEveryPage(host, *sheet, line.screenshots);
                std::cout << "screenshots: " << line.screenshots << std::endl;
            } else {
                // Connected before the event loop starts, because exec returns only after quit:
                // closing the sheet is what lets the run go on to Stop.
                QObject::connect(sheet, &Sheet::closed, &app, &QCoreApplication::quit);
                app.exec();
            }
            if (line.timing) {
                using ms = std::chrono::duration<double, std::milli>;
                std::cout << "timing: InitPlugin " << ms(host.InitDuration()).count() << " ms"
                          << std::endl;
                // The first paint is measured from the start of InitPlugin, not from its end, so
                // it contains the duration printed above: 300 ms of InitPlugin and 200 ms until
                // the paint are shown as 300 and 500. A sheet that was never painted has no such
                // time to read.
                if (sheet->Painted())
                    std::cout << "timing: first page painted "
                              << ms(sheet->FirstPaint() - host.InitStart()).count()
                              << " ms after InitPlugin started" << std::endl;
                else
                    std::cout << "timing: no page painted" << std::endl;
            }
        }
        // The sheet shows the plug-in's pages, so it goes before Stop deinitializes the plug-in.
        host.CloseSheet();
    }
    // Runs after a failure too, so that whatever was started is ended. Its own code counts only if
    // nothing failed before, which keeps an earlier cause from being hidden.
    const int stopped = host.Stop(line.checkUnload, line.deinitFromThread);
    if (result == console_host::kExitOk)
        result = stopped;
    // Written last, so that it includes what Stop reported, and written for failed runs as well.
    // The early returns above, for usage errors and --make-vm-records, leave no report file.
    if (!line.reportFile.empty()) {
        std::ofstream out(line.reportFile);
        out << host.GetReport().Text();
    }
    return result;
}
