// What the host's life cycle (host.cpp) and its console objects
// (objects.cpp) share: what a run holds on disk and the objects of one load,
// and two helpers of texts and files.
#pragma once

#include <console_host/host.h>

#include "run_files.h"
#include "svm_seed.h"

#include <console/console_objects.h>
#include <console/vdpar.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace console_host {

// What the run holds on disk until the host goes: the locks of the files it
// may write and the scratch folder of its storages.
struct Host::RunFiles
{
    std::map<std::string, std::unique_ptr<FileLock>> locks;
    std::unique_ptr<ScratchFolder> scratch;
};

// The objects of one load and where each is written back. Storages work on
// a scratch copy in the run's private temporary folder (the console
// stand-in rewrites its file on every change), which replaces the real file
// only after a successful apply.
struct Host::ObjectSet
{
    // The scripted SVM outlives the table, whose factory reference keeps
    // the SVM's state, which writes with the SVM's converter.
    std::unique_ptr<SeededSvm> svm;
    VDSTD::CAutoPtr<VDPlugin::InterfaceTable> table;
    struct StorageFile
    {
        std::string path;
        std::string scratch;
        bool writable = false;
    };
    std::vector<StorageFile> storages;
    VDSTD::CAutoPtr<VDPAR::Params> task;
    std::string taskPath;
};

// UTF-16 of a text of the host's own (the C run time's encoding, UTF-8).
std::u16string Wide(const std::string& text);
bool FileExists(const std::string& path);

} // namespace console_host
