// The console objects a run offers the plug-in, from their files: the locks
// of the files it may write, the objects of one load and their writing
// back, the access rights and the records files they are read from, and the
// generator's files of the cluster's page.
#include <console_host/host.h>

#include "host_objects.h"

#include <console/params_file.h>
#include <console/srv_views.h>
#include <console/vm_records.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace console_host {

namespace {

// The keyword of a value's type as a parameter-tree file writes it.
const char* TypeName(int type)
{
    // The position in the table is the type's number, so the order of the words must follow the
    // numbers of VDPAR::Value's type constants: 1 gives "string", 11 gives "array". A number
    // outside the table, a negative one included, gives "unknown", since the result goes into
    // error texts.
    static const char* const names[] = {"empty", "string", "bool",  "int",    "long",   "datetime",
                                        "date",  "blob",   "float", "double", "params", "array"};
    return type >= 0 && type < int(sizeof names / sizeof *names) ? names[type] : "unknown";
}

// Fills `control` from an access-rights file: "ReadOnly" (bool) and
// "ReadOnlySections" (params of arrays of strings). Anything else in the
// file, or a value of another type, is refused with `wrong` naming it: a
// misspelt or mistyped right must never read as full rights.
bool ReadAccessRights(const VDPAR::Params& rbac, VDRBAC::ScriptedAccessControl& control,
                      std::string& wrong)
{
    // A value's content is read only after this check. A text where "ReadOnly" needs a flag gives:
    // "ReadOnly" must be bool, not string.
    auto typed = [&](const VDPAR::Value& value, int type, const std::string& name) {
        if (value.GetType() == type)
            return true;
        wrong = "\"" + name + "\" must be " + TypeName(type) + ", not " + TypeName(value.GetType());
        return false;
    };
    // The name arrays are freed by hand after their loops, so a fault sets ok to false, which ends
    // the loops, and there is no return from inside them.
    VDSTD::AKWSTRARR names;
    rbac.GetNames(&names);
    bool ok = true;
    // The first fault stops the loop, but rights from earlier names are by then already set in
    // `control`. A caller must therefore drop `control` when the result is false, as LoadObjects
    // does.
    for (uint32_t i = 0; ok && i < names.count; ++i) {
        const std::u16string name = names.At(i);
        const std::string narrow = Narrow(name.c_str());
        const VDSTD::CAutoPtr<VDPAR::Value> value(rbac.GetValue(name.c_str()));
        if (name == u"ReadOnly") {
            ok = typed(*value, VDPAR::Value::BOOL_T, narrow);
            if (ok)
                control.SetTaskReadOnly(value->GetBool());
        } else if (name == u"ReadOnlySections") {
            ok = typed(*value, VDPAR::Value::PARAMS_T, narrow);
            VDSTD::CAutoPtr<VDPAR::Params> sections(ok ? value->GetParams() : nullptr);
            VDSTD::AKWSTRARR sectionNames;
            if (sections)
                sections->GetNames(&sectionNames);
            for (uint32_t s = 0; ok && s < sectionNames.count; ++s) {
                const std::string section = narrow + "/" + Narrow(sectionNames.At(s));
                const VDSTD::CAutoPtr<VDPAR::Value> list(sections->GetValue(sectionNames.At(s)));
                ok = typed(*list, VDPAR::Value::ARRAY_T, section);
                std::vector<std::u16string> paths;
                for (uint32_t p = 0; ok && p < list->GetSize(); ++p) {
                    const VDSTD::CAutoPtr<VDPAR::Value> item(list->GetAt(p));
                    ok = typed(*item, VDPAR::Value::STRING_T,
                               section + "[" + std::to_string(p) + "]");
                    if (ok)
                        paths.push_back(item->GetString() ? item->GetString() : u"");
                }
                // The paths are set once per section and only when the whole list was read: a list
                // with a wrong third item sets nothing for its section.
                if (ok)
                    control.SetReadOnlyPaths(sectionNames.At(s), paths);
            }
            VDSTD_FreeArrayWSTR(&sectionNames);
        } else {
            wrong = "unknown value \"" + narrow + "\" (known: \"ReadOnly\", \"ReadOnlySections\")";
            ok = false;
        }
    }
    VDSTD_FreeArrayWSTR(&names);
    return ok;
}

} // namespace

// --- Cluster records --------------------------------------------------------------

int MakeVmRecords(uint32_t vms, const std::string& folder, Report& report)
{
    if (vms < 1 || vms > kMaxClusterVms) {
        report.Error(0, "a cluster holds 1 to " + std::to_string(kMaxClusterVms) +
                            " machines, not " + std::to_string(vms));
        return kExitUsage;
    }
    MakeFolders(folder);
    CaughtError error;
    const std::string contextPath = folder + "/context.params";
    VDSTD::CAutoPtr<VDPAR::Params> context;
    // The context is read before anything is written, so an unreadable context.params ends the
    // call with the records files untouched. A missing one starts as an empty tree.
    if (!Guard(
            [&] {
                context.Attach(FileExists(contextPath) ? VDPAR::ReadParamsFile(contextPath)
                                                       : VDPAR_CreateParams());
            },
            error)) {
        report.Error(error.code, "cannot read " + contextPath + ": " + error.text);
        return kExitUnreadableFile;
    }
    console_vm_records::RecordShape shape;
    shape.vms = vms;
    shape.anomalies = false;
    // The number of security VMs follows the machines, one for 18, with shape.maxRecords as the
    // lower bound and the shape's preset number as the upper one, which has the last word. With
    // 1800 machines 1800 / 18 = 100 is the figure to be bounded; with 10 the division gives 0, so
    // shape.maxRecords takes its place.
    shape.svms = std::min<uint32_t>(shape.svms, std::max<uint32_t>(vms / 18, shape.maxRecords));
    bool named = false;
    VDPAR::Value* found = nullptr;
    // TryGetValue hands out a value that `id` takes over and releases. A "HOSTID" that is a
    // non-empty string becomes the cluster's id; with a missing, empty or differently typed one
    // the id preset in the shape stays and is written into the context below.
    if (context->TryGetValue(u"HOSTID", &found)) {
        VDSTD::CAutoPtr<VDPAR::Value> id(found);
        if (id->GetType() == VDPAR::Value::STRING_T && id->GetString() && *id->GetString()) {
            shape.clusterId = id->GetString();
            named = true;
        }
    }
    const console_vm_records::GeneratedRecords generated = console_vm_records::Generate(shape);
    const std::string recordsPath = folder + "/vm_records.params";
    const std::string nodesPath = folder + "/cluster_nodes.params";
    // Names the file being written at the moment, so that the one error report after Guard can say
    // which of the three failed.
    std::string failed = recordsPath;
    if (!Guard(
            [&] {
                VDPAR::WriteParamsFile(recordsPath,
                                       console_vm_records::RecordsTree(generated.Pointers()).get());
                failed = nodesPath;
                VDPAR::WriteParamsFile(nodesPath,
                                       console_vm_records::ClusterNodes(shape.svms).get());
                // A context that names its cluster is not touched. Otherwise the id is added to
                // the tree read above, so the file's other values are kept, and the context is
                // written last, after the two records files.
                if (!named) {
                    failed = contextPath;
                    context->SetValue(u"HOSTID", VDSTD::CAutoPtr<VDPAR::Value>(
                                                     VDPAR::CreateValue(shape.clusterId.c_str()))
                                                     .get());
                    VDPAR::WriteParamsFile(contextPath, context.get());
                }
            },
            error)) {
        report.Error(error.code, "cannot write " + failed + ": " + error.text);
        return kExitUnreadableFile;
    }
    report.Note("vm records: " + std::to_string(vms) + " machines, " +
                std::to_string(generated.records.size()) + " records of " +
                std::to_string(shape.svms) + " security VMs in cluster " +
                Narrow(shape.clusterId.c_str()) + " -> " + recordsPath + ", " + nodesPath +
                (named ? "" : ", " + contextPath));
    return kExitOk;
}

int Host::LockHostFolder()
{
    // A name for the folder's own lock and not a file that is read; its lock file is
    // <host>/host.lock. The lock stays in m_run->locks as long as the run, which keeps a second
    // run out of the whole folder.
    const std::string key = m_options.hostFolder + "/host";
    if (m_run->locks.count(key))
        return kExitOk;
    FileLock::Outcome outcome;
    std::string detail;
    std::unique_ptr<FileLock> lock = FileLock::Take(key, /*wait=*/false, outcome, detail);
    if (outcome == FileLock::Outcome::kBusy)
        return Fail(kExitFileInUse, 0,
                    "the host folder " + m_options.hostFolder +
                        " is in use by another run of the console host (process " + detail + ")");
    if (!lock)
        return Fail(kExitUnreadableFile, 0, "cannot lock " + key + ".lock: " + detail);
    m_run->locks.emplace(key, std::move(lock));
    return kExitOk;
}

int Host::ReserveFiles(const ObjectFiles& files)
{
    MakeFolders(m_options.hostFolder);
    if (const int held = LockHostFolder())
        return held;
    // These are the two files that WriteObjects may replace. The files that are only read, such as
    // templates, rights and context, are not locked, so several runs can share them. The first
    // refusal ends the call; locks taken before it stay with the run.
    for (const std::string* path : {&files.policy, &files.task})
        if (!path->empty())
            if (const int locked = LockForTheRun(*path))
                return locked;
    return kExitOk;
}

int Host::LockForTheRun(const std::string& path)
{
    // LoadObjects asks again for files that ReserveFiles has taken; a path already held is granted
    // without a second Take. The key is the path as it was given.
    if (m_run->locks.count(path))
        return kExitOk;
    FileLock::Outcome outcome;
    std::string detail;
    std::unique_ptr<FileLock> lock = FileLock::Take(path, /*wait=*/false, outcome, detail);
    if (outcome == FileLock::Outcome::kBusy)
        return Fail(kExitFileInUse, 0,
                    path + " is in use by another run of the console host (process " + detail +
                        ")");
    if (!lock) {
        // The lock goes beside the file: a file in a folder that is not
        // there cannot be written either, and that is what the run is told.
        const std::string::size_type slash = path.rfind('/');
        // "a/b.params" gives "a" and "b.params" gives the current folder. "/b.params" gives an
        // empty text, meaning the root, which always exists, so the test below skips it and the
        // lock's own reason is reported.
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        struct stat info;
        if (!folder.empty() && stat(folder.c_str(), &info) != 0)
            return Fail(kExitUnreadableFile, 0,
                        "cannot write " + path + ": the folder " + folder + " does not exist");
        return Fail(kExitUnreadableFile, 0, "cannot lock " + path + ".lock: " + detail);
    }
    m_run->locks.emplace(path, std::move(lock));
    return kExitOk;
}

namespace {

// The pages of a cluster find it by the context's "HOSTID".
bool NamesTheCluster(VDPAR::Params* context)
{
    // Only the presence counts, not the type or the text of the value. A null context, from a run
    // without context file and virtual server, names none.
    return context && context->HasValue(u"HOSTID");
}

// Why there is no "HOSTID", for a refusal's end.
std::string ContextLacking(const std::string& contextFile)
{
    // Reads on from the refusal it ends: "and no context file is named" or "and /h/context.params
    // has none". A context made only for --virtual-server falls under the first.
    return contextFile.empty() ? std::string("no context file is named")
                               : contextFile + " has none";
}

} // namespace

// Builds the whole set aside and hands it to m_objects in its last step, so a refusal on the way
// leaves the host with the objects it had before. The order of the parts matters: the context has
// to be complete before the cluster's and the security VM's objects, because both are refused
// without a "HOSTID".
int Host::LoadObjects(const ObjectFiles& files)
{
    // The files this load may write are the run's alone, before anything of
    // them is read.
    for (const std::string* path : {&files.policy, &files.task})
        if (!path->empty())
            if (const int locked = LockForTheRun(*path))
                return locked;
    if (!m_run->scratch) {
        std::string why;
        const char* temporary = std::getenv("TMPDIR");
        m_run->scratch = ScratchFolder::Make(temporary && *temporary ? temporary : "/tmp", why);
        if (!m_run->scratch)
            return Fail(kExitUnreadableFile, 0, "cannot make a scratch folder " + why);
    }
    auto objects = std::make_unique<ObjectSet>();
    objects->table.Attach(VDPlugin_CreateInterfaceTable());
    CaughtError error;

    // A file the host only reads must be there when it is named: an empty
    // stand-in would quietly change what the plug-in is offered (full
    // rights in place of the named ones, say).
    auto required = [&](const std::string& path) {
        if (FileExists(path))
            return true;
        m_report.Error(0, "cannot read " + path + ": the file does not exist");
        return false;
    };
    // A storage over a scratch copy of `path`; false when the file cannot be
    // read (it is then never written either).
    auto storage = [&](const char16_t* name, const std::string& path, bool writable) {
        if (path.empty())
            return true;
        // Only a file that is never written has to exist. A missing writable one starts as an
        // empty storage and comes into being with the first apply that puts something into it.
        if (!writable && !required(path))
            return false;
        // The part after the last slash: "/h/policy.params" gives "policy.params". Without a slash
        // rfind returns npos, and npos + 1 is 0, so the whole path is taken.
        const std::string scratch = m_run->scratch->NewFile(path.substr(path.rfind('/') + 1));
        if (FileExists(path)) {
            VDSTD::CAutoPtr<VDPAR::Params> content;
            if (!Guard([&] { content.Attach(VDPAR::ReadParamsFile(path)); }, error) ||
                !Guard([&] { VDPAR::WriteParamsFile(scratch, content.get()); }, error)) {
                m_report.Error(error.code, "cannot read " + path + ": " + error.text);
                return false;
            }
        }
        VDSTD::CAutoPtr<VDSS::TestableSettingsStorage> made(
            VDSS_CreateSettingsStorage(scratch.c_str()));
        // `made` gives up its reference when the lambda ends, so the storage lives on through the
        // table. The record added next is what WriteObjects needs later: where to copy to, where
        // from and whether at all.
        objects->table->Set(name, made.get());
        objects->storages.push_back({path, scratch, writable});
        return true;
    };
    // A plain tree; an absent file gives an empty one unless it must exist.
    auto tree = [&](const std::string& path, VDSTD::CAutoPtr<VDPAR::Params>& out, bool mustExist) {
        if (!FileExists(path)) {
            if (mustExist)
                return required(path);
            out.Attach(VDPAR_CreateParams());
            return true;
        }
        if (!Guard([&] { out.Attach(VDPAR::ReadParamsFile(path)); }, error)) {
            m_report.Error(error.code, "cannot read " + path + ": " + error.text);
            return false;
        }
        return true;
    };

    if (!storage(files.localPolicy ? u"LOCAL_SETTINGS" : u"POLICY_SETTINGS", files.policy, true) ||
        !storage(u"TEMPL_POLICY_SETTINGS", files.templatePolicy, false))
        return kExitUnreadableFile;
    if (!files.task.empty()) {
        // The task has no scratch copy. Its tree stays in memory in objects->task, and
        // WriteObjects writes that tree to taskPath. A missing file starts as an empty tree.
        if (!tree(files.task, objects->task, false))
            return kExitUnreadableFile;
        objects->taskPath = files.task;
        objects->table->Set(u"TASK_PARAMS", objects->task.get());
    }
    if (!files.templateTask.empty()) {
        VDSTD::CAutoPtr<VDPAR::Params> templ;
        if (!tree(files.templateTask, templ, true))
            return kExitUnreadableFile;
        objects->table->Set(u"TEMPL_SETTINGS", templ.get());
    }
    if (!files.rbac.empty()) {
        VDSTD::CAutoPtr<VDPAR::Params> rbac;
        if (!tree(files.rbac, rbac, true))
            return kExitUnreadableFile;
        VDSTD::CAutoPtr<VDRBAC::ScriptedAccessControl> control(
            VDRBAC_CreateScriptedAccessControl());
        std::string wrong;
        // Starts as false and is set only if ReadAccessRights returns. Two kinds of failure stay
        // apart: an error caught by Guard has a code and a text of its own, a refused file is
        // explained by `wrong`.
        bool read = false;
        if (!Guard([&] { read = ReadAccessRights(*rbac, *control, wrong); }, error)) {
            m_report.Error(error.code, "cannot read " + files.rbac + ": " + error.text);
            return kExitUnreadableFile;
        }
        if (!read) {
            m_report.Error(0, "cannot read " + files.rbac + ": " + wrong);
            return kExitUnreadableFile;
        }
        objects->table->Set(u"RBAC_CTRL", control.get());
    }
    VDSTD::CAutoPtr<VDPAR::Params> context;
    if (!files.context.empty() || !files.virtualServer.empty()) {
        if (!files.context.empty() && !tree(files.context, context, true))
            return kExitUnreadableFile;
        if (!context)
            context.Attach(VDPAR_CreateParams());
        // The three names are present afterwards, as empty strings where the file had none, and
        // values from the file are kept. A --virtual-server then replaces the file's VSERVER_UID.
        for (const char16_t* name : {u"SERVER_ADDR", u"SERVER_ADDR_CONSOLE", u"VSERVER_UID"})
            if (!context->HasValue(name))
                context->SetValue(name,
                                  VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(u"")).get());
        if (!files.virtualServer.empty())
            context->SetValue(
                u"VSERVER_UID",
                VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(Wide(files.virtualServer).c_str()))
                    .get());
        objects->table->Set(u"NH_CONTEXT", context.get());
    }
    if (files.cluster) {
        // The plug-in reads the cluster's machines from the VM view by the
        // context's "HOSTID": without one its page could only show an error.
        if (!NamesTheCluster(context.get())) {
            m_report.Error(0, "cannot offer the cluster's VM view: the plug-in reads the "
                              "cluster's machines by the context's \"HOSTID\", and " +
                                  ContextLacking(files.context));
            return kExitUsage;
        }
        VDSTD::CAutoPtr<VDSRV::TestableServerViews> views(VDSRV_CreateServerViews());
        if (!files.vmRecords.empty()) {
            VDSTD::CAutoPtr<VDPAR::Params> records;
            if (!required(files.vmRecords))
                return kExitUnreadableFile;
            // Records are data, not settings: a file of a cluster of the
            // largest documented size is far above a settings file's bound.
            if (!Guard(
                    [&] {
                        records.Attach(
                            VDPAR::ReadParamsFile(files.vmRecords, kMaxVmRecordsFileSize));
                    },
                    error)) {
                m_report.Error(error.code, "cannot read " + files.vmRecords + ": " + error.text);
                return kExitUnreadableFile;
            }
            std::string tooMany;
            // The records file: an array "VDCSP_ITERATOR_ARRAY" of records.
            // An element that is not a record is named, with its type.
            std::string wrong;
            if (!Guard(
                    [&] {
                        // `held` owns the records while `pointers` only lends them to SetRecords,
                        // so both must live until that call has returned.
                        std::vector<VDSTD::CAutoPtr<VDPAR::Params>> held;
                        std::vector<VDPAR::Params*> pointers;
                        VDPAR::Value* found = nullptr;
                        if (records->TryGetValue(VDSRV::kIteratorArray, &found)) {
                            VDSTD::CAutoPtr<VDPAR::Value> array(found);
                            // The count is compared before an element is fetched, so an oversized
                            // file is refused without building its list. `tooMany` and `wrong` are
                            // followed by a plain return, which Guard takes as success; that is
                            // why both are tested after it.
                            if (array->GetSize() > kMaxVmRecords) {
                                tooMany = std::to_string(array->GetSize()) +
                                          " records, more than a cluster holds (" +
                                          std::to_string(kMaxVmRecords) + ": " +
                                          std::to_string(kMaxClusterVms) +
                                          " machines, each reported by up to three security VMs)";
                                return;
                            }
                            for (uint32_t i = 0; i < array->GetSize(); ++i) {
                                VDSTD::CAutoPtr<VDPAR::Value> element(array->GetAt(i));
                                if (element->GetType() != VDPAR::Value::PARAMS_T) {
                                    wrong = "\"" + Narrow(VDSRV::kIteratorArray) + "[" +
                                            std::to_string(i) + "]\" must be params, not " +
                                            TypeName(element->GetType());
                                    return;
                                }
                                held.emplace_back(element->GetParams());
                                pointers.push_back(held.back().get());
                            }
                        }
                        views->SetRecords(pointers);
                    },
                    error)) {
                m_report.Error(error.code, "cannot read " + files.vmRecords + ": " + error.text);
                return kExitUnreadableFile;
            }
            if (!tooMany.empty() || !wrong.empty()) {
                m_report.Error(0, "cannot read " + files.vmRecords + ": " +
                                      (tooMany.empty() ? wrong : tooMany));
                return kExitUnreadableFile;
            }
        }
        // Built over the same view that goes into the table, so the GUI calls and the view work on
        // one set of records.
        VDSTD::CAutoPtr<VDSRV::TestableGuiCallFactory> calls(
            VDSRV_CreateGuiCallFactory(views.get()));
        objects->table->Set(VDSRV::ServerViewProxy::kConsoleName, views.get());
        objects->table->Set(VDSRV::GuiCallFactory::kConsoleName, calls.get());
        if (!files.clusterNodes.empty()) {
            VDSTD::CAutoPtr<VDPAR::Params> nodes;
            if (!tree(files.clusterNodes, nodes, true))
                return kExitUnreadableFile;
            objects->table->Set(u"CLUSTER_NODES", nodes.get());
        }
    }
    if (!files.svm.empty()) {
        VDSTD::CAutoPtr<VDPAR::Params> seed;
        if (!tree(files.svm, seed, true))
            return kExitUnreadableFile;
        std::string wrong;
        objects->svm = SeededSvm::Make(m_options.pluginFolder + "/vzm_external_schema.so", wrong);
        // Make's result is tested first, because a null one must stop the evaluation before Svm()
        // is reached. `wrong` explains whichever of the two failed, and the refusal names the seed
        // file in both cases.
        if (!objects->svm || !SeedSvm(*seed, objects->svm->Svm(), wrong)) {
            m_report.Error(0, "cannot read " + files.svm + ": " + wrong);
            return kExitUnreadableFile;
        }
        // The plug-in asks the factory for the security VM of the context's
        // "HOSTID": without one its pages would only ever stay empty.
        if (!NamesTheCluster(context.get())) {
            m_report.Error(0, "cannot offer the security VM of " + files.svm +
                                  ": the plug-in asks for it by the context's \"HOSTID\", and " +
                                  ContextLacking(files.context));
            return kExitUsage;
        }
        VDSTD::CAutoPtr<IGuiCallsFactory> factory(objects->svm->Svm().CreateFactory());
        objects->table->Set(u"GUICALLS_FAC2X", factory.get());
    }
    if (!files.privateNetwork.empty()) {
        // The proxy reads its file on every query; a file that does not
        // exist means that no private network is configured.
        VDSTD::CAutoPtr<VDNMR::PrivateNetworkProxy> proxy(
            VDNMR_CreatePrivateNetworkProxy(files.privateNetwork.c_str()));
        objects->table->Set(u"NNMR_PROXY", proxy.get());
    }
    // The former set, if there is one, is released here, after the new one is complete. Pointers
    // handed out earlier by Objects() and Svm() end with it.
    m_objects = std::move(objects);
    return kExitOk;
}

namespace {

// True when `path` already holds exactly the text of `params`: an apply
// that changed nothing leaves the file alone.
// A missing file counts as an empty tree.
bool SameContent(const std::string& path, const VDPAR::Params* params)
{
    // The comparison is by bytes, hence the binary mode and the writer's own text: a file with
    // equal values but another layout counts as different and is rewritten. For an empty tree with
    // no file the answer is true, so no empty file is created.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return params->GetCount() == 0;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str() == VDPAR::WriteParamsText(params);
}

} // namespace

int Host::WriteObjects()
{
    if (!m_objects)
        return kExitOk;
    CaughtError error;
    // Files are handled one by one, and the first failure ends the call: those before it are
    // already dealt with, those after it and the task are not.
    for (const auto& file : m_objects->storages) {
        if (!file.writable)
            continue;
        VDSTD::CAutoPtr<VDPAR::Params> content;
        if (!Guard(
                [&] {
                    // No scratch file means that the storage was created over a missing file and
                    // never wrote one, which is the same as an empty tree.
                    content.Attach(FileExists(file.scratch) ? VDPAR::ReadParamsFile(file.scratch)
                                                            : VDPAR_CreateParams());
                    if (!SameContent(file.path, content.get())) {
                        VDPAR::WriteParamsFile(file.path, content.get());
                        m_report.Note("written " + file.path.substr(file.path.rfind('/') + 1));
                    }
                },
                error))
            return Fail(kExitUnreadableFile, error.code,
                        "cannot write " + file.path + ": " + error.text);
    }
    if (m_objects->task) {
        const std::string& path = m_objects->taskPath;
        if (!Guard(
                [&] {
                    if (!SameContent(path, m_objects->task.get())) {
                        VDPAR::WriteParamsFile(path, m_objects->task.get());
                        m_report.Note("written " + path.substr(path.rfind('/') + 1));
                    }
                },
                error))
            return Fail(kExitUnreadableFile, error.code,
                        "cannot write " + path + ": " + error.text);
    }
    return kExitOk;
}

VDPlugin::IEnumInterfaces* Host::Objects() const
{
    // The pointer is lent, not given: the set keeps the table, and the next successful LoadObjects
    // replaces it. Null before the first load.
    return m_objects ? m_objects->table.get() : nullptr;
}

console_gui_calls::FakeSvm* Host::Svm() const
{
    // Null both before a load and after a load without a security VM file, so callers must test
    // it.
    return m_objects && m_objects->svm ? &m_objects->svm->Svm() : nullptr;
}

} // namespace console_host
