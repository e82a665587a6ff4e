/*
 * Checks which objects the host offers after loading the cluster configurator's files, and which
 * file sets it refuses. The helpers build record trees and count what the virtual machines view
 * returns for a filter. The test writes its files into a temporary folder and calls LoadObjects
 * repeatedly on one host, changing the same `files` between calls. The order of the blocks
 * therefore matters: each one starts from the names the earlier ones set or cleared.
 */
#include <console_host/host.h>

#include "console_host_support.h"

#include <console/params_file.h>
#include <console/srv_views.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// The returned owner lives to the end of the full expression, so Text(...).get() can be passed
// straight into a call.
CAutoPtr<Value> Text(const char16_t* text)
{
    return CAutoPtr<Value>(VDPAR::CreateValue(text));
}

// A tree whose array "VDCSP_ITERATOR_ARRAY" holds `elements`.
CAutoPtr<Params> ArrayTree(const std::vector<CAutoPtr<Value>>& elements)
{
    // The array is created at its final size, and SetAt then fills slots that already exist.
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(static_cast<uint32_t>(elements.size())));
    for (uint32_t i = 0; i < elements.size(); ++i)
        array->SetAt(i, elements[i].get());
    CAutoPtr<Params> tree(VDPAR_CreateParams());
    tree->AddValue(VDSRV::kIteratorArray, array.get());
    return tree;
}

// Holds the field the filter compares, "cluster_id", and the one the view is asked for, "vm_id".
// The container is wrapped in a value because array elements are values.
CAutoPtr<Value> Record(const char16_t* cluster, const char16_t* id)
{
    CAutoPtr<Params> record(VDPAR_CreateParams());
    record->AddValue(u"cluster_id", Text(cluster).get());
    record->AddValue(u"vm_id", Text(id).get());
    return CAutoPtr<Value>(VDPAR::CreateValue(record.get()));
}

// Gives -1 when there is no view interface or the accessor does not open, so that a missing view
// can be told from an empty one, which gives 0.
int32_t CountOfCluster(VDPlugin::IEnumInterfaces* objects, const char16_t* filter)
{
    CAutoPtr<VDSRV::ServerViewProxy> views =
        VDPlugin::GetTypedInterface<VDSRV::ServerViewProxy>(objects, u"SRV_VIEWS");
    if (!views)
        return -1;
    VDSTD::AKWSTRARR fields;
    VDSTD_AllocArrayWSTR(&fields, 1);
    fields.Set(0, u"vm_id");
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> sort(factory->CreateArray(0));
    sort->SetSize(0);
    CAutoPtr<VDSRV::ChunkAccessor> accessor;
    views->OpenChunkAccessor(VDSRV::kVirtualMachinesView, filter, &fields, sort.get(), 3600,
                             accessor.Out());
    // The field array is freed by hand, before the return and whether or not an accessor was
    // opened.
    VDSTD_FreeArrayWSTR(&fields);
    return accessor ? accessor->GetRecordCount() : -1;
}

TEST(ConsoleHostCluster, TheClusterConfiguratorsObjectsComeFromTheirFiles)
{
    console_host_test::App();
    testsupport::TempFolder temp;
    const std::string hostFolder = temp / "host";
    // The folder must exist before the parameter files are written into it.
    mkdir(hostFolder.c_str(), 0700);
    console_host::HostOptions options;
    options.hostFolder = hostFolder;
    console_host::Host host(options);

    console_host::ObjectFiles files;
    files.cluster = true;
    files.vmRecords = hostFolder + "/vm_records.params";
    files.clusterNodes = hostFolder + "/cluster_nodes.params";
    files.context = hostFolder + "/context.params";
    // "HOSTID" names the cluster whose machines are read; a load with `cluster` set is refused
    // without it, as the loop further down checks.
    CAutoPtr<Params> context(VDPAR_CreateParams());
    context->AddValue(u"HOSTID", Text(u"domain-c1").get());
    VDPAR::WriteParamsFile(files.context, context.get());
    // Two of the three records belong to domain-c1, so the expected count of 2 also shows that the
    // filter is applied; 3 would mean it was ignored.
    VDPAR::WriteParamsFile(files.vmRecords,
                           ArrayTree({Record(u"domain-c1", u"vm-1"), Record(u"domain-c2", u"vm-2"),
                                      Record(u"domain-c1", u"vm-3")})
                               .get());
    CAutoPtr<Params> node(VDPAR_CreateParams());
    node->AddValue(u"VDHST_WKS_DN", Text(u"SVM-1").get());
    node->AddValue(u"VDHST_WKS_HOSTNAME", Text(u"svm-1.example.local").get());
    // Kept in a variable because the tree the host offers is compared with it after the load.
    CAutoPtr<Params> nodes = ArrayTree({CAutoPtr<Value>(VDPAR::CreateValue(node.get()))});
    VDPAR::WriteParamsFile(files.clusterNodes, nodes.get());

    // A fatal check, since the lookups below mean nothing when the load failed.
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    EXPECT_EQ(CountOfCluster(host.Objects(), u"(&(cluster_id=\"domain-c1\"))"), 2);
    EXPECT_TRUE(
        VDPlugin::GetTypedInterface<VDSRV::GuiCallFactory>(host.Objects(), u"GUICALLS_FAC"));
    CAutoPtr<Params> offered =
        VDPlugin::GetTypedInterface<Params>(host.Objects(), u"CLUSTER_NODES");
    ASSERT_TRUE(offered);
    // Compares contents: the host read its tree from the file, and 0 means the two are equal.
    EXPECT_EQ(offered->Compare(nodes.get()), 0);

    // Without records the view is empty; without the cluster, none of them.
    files.vmRecords.clear();
    // The context stays named, so this load still succeeds.
    files.clusterNodes.clear();
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    EXPECT_EQ(CountOfCluster(host.Objects(), u"(&(cluster_id=\"domain-c1\"))"), 0);
    EXPECT_FALSE(VDPlugin::GetTypedInterface<Params>(host.Objects(), u"CLUSTER_NODES"));
    // Default options leave the cluster out. The same host is used, so this also checks that the
    // objects of the previous load are gone: the count is now -1, not 0.
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects({}));
    EXPECT_EQ(CountOfCluster(host.Objects(), u"(&(cluster_id=\"domain-c1\"))"), -1);
    EXPECT_FALSE(
        VDPlugin::GetTypedInterface<VDSRV::GuiCallFactory>(host.Objects(), u"GUICALLS_FAC"));

    // Without a context that names the cluster the plug-in's page could
    // only show an error: the run is refused, saying what is missing.
    for (const bool named : {false, true}) {
        // Works on a copy, so that `files` keeps its valid context for the last check.
        console_host::ObjectFiles unnamed = files;
        if (named) {
            unnamed.context = hostFolder + "/other-context.params";
            CAutoPtr<Params> other(VDPAR_CreateParams());
            // The file is readable and holds a value, just not "HOSTID", which separates this case
            // from the one with no file named.
            other->AddValue(u"SERVER_ADDR", Text(u"ksc.example").get());
            VDPAR::WriteParamsFile(unnamed.context, other.get());
        } else {
            unnamed.context.clear();
        }
        // Both cases give the usage code, not the unreadable-file one; only the end of the message
        // differs.
        EXPECT_EQ(console_host::kExitUsage, host.LoadObjects(unnamed));
        EXPECT_TRUE(host.GetReport().Has(
            "error 0 cannot offer the cluster's VM view: the plug-in reads the cluster's machines "
            "by the context's \"HOSTID\", and " +
            (named ? unnamed.context + " has none" : std::string("no context file is named"))))
            << host.GetReport().Text();
    }

    // A records file that holds something other than records is refused.
    files.vmRecords = hostFolder + "/broken.params";
    // The array itself is well formed, but its one element is a string. The context is valid here,
    // so the refusal comes from the records, and the message names the element by its index.
    VDPAR::WriteParamsFile(files.vmRecords, ArrayTree({Text(u"vm-1")}).get());
    EXPECT_EQ(console_host::kExitUnreadableFile, host.LoadObjects(files));
    EXPECT_TRUE(host.GetReport().Has("error 0 cannot read " + files.vmRecords +
                                     ": \"VDCSP_ITERATOR_ARRAY[0]\" must be params, not string"))
        << host.GetReport().Text();
}

} // namespace
