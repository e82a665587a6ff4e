// The integration-server client's requests against the local HTTPS server.
#include "vzm_server_client.h"

#include "iso_timestamp.h"
#include "rest_fixture.h"

#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

using intaro_server::Reply;
using intaro_server::Request;
using vzm_test::S;
using vzm_test::U;

// Appends default-built values one by one, so n = 0 gives an empty vector and the entries can then
// be filled by index.
template <class T> pyx::types::vector_t<T> Many(std::size_t n)
{
    pyx::types::vector_t<T> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(T());
    return out;
}

// Turns a throwing call into a code the tests can compare. ResultFromCurrentException works on the
// exception being handled, so it has to be called inside the catch block. 0 means the body
// returned normally.
pyx::result_t CodeOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        return pyx::detail::ResultFromCurrentException();
    }
    return 0;
}

// Answers by path (the target up to "?"), or by whole target when one is
// scripted for it.
struct Script
{
    // One scripted reply. The defaults describe a successful XML answer, so a test names only what
    // differs. An empty contentType sends no Content-Type header at all.
    struct Answer
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/xml; charset=utf-8";
    };
    // Keys are targets as they arrive on the wire, percent escapes included: an id "a/b?c" is
    // scripted as "a%2Fb%3Fc".
    std::map<std::string, Answer> answers;

    // The whole target is tried before the path. With both "sync-7" and "sync-7?version=17"
    // scripted, a poll with version 17 gets its own answer, while "securitygroups?fillVmList=1"
    // falls back to the entry for "securitygroups".
    void operator()(const Request& request, Reply& reply) const
    {
        auto found = answers.find(request.target);
        if (found == answers.end())
            found = answers.find(request.Path());
        if (found == answers.end()) {
            // ADD_FAILURE marks the test as failed but does not leave the function, so the client
            // still gets a 404 and the test can run to its end.
            ADD_FAILURE() << "nothing scripted for " << request.target;
            reply.status = 404;
            return;
        }
        reply.status = found->second.status;
        if (!found->second.contentType.empty())
            reply.AddHeader("Content-Type", found->second.contentType);
        reply.body = found->second.body;
    }
};

class VzmServerClientTest : public vzm_test::RestEnvironment
{
protected:
    void Start()
    {
        // The script is looked up afresh for each request and under the lock, so a test can change
        // an answer between two calls while the server is running.
        Serve([this](const Request& request, Reply& reply) {
            std::lock_guard<std::mutex> lock(scriptLock);
            script(request, reply);
        });
        client.Attach(new vzm::VzmServerClient(&services.locator, Settings()));
    }
    // Replaces the whole entry for the path, so the content type goes back to XML each time. A
    // test that needs another type has to set it after this call, not before.
    void Answer(const std::string& path, std::string body, int status = 200)
    {
        std::lock_guard<std::mutex> lock(scriptLock);
        Script::Answer answer;
        answer.status = status;
        answer.body = std::move(body);
        script.answers[path] = answer;
    }
    // Reads the most recently recorded request from a local copy of the list. It means "the call
    // just made" only while the test sends one request at a time. No requests gives an empty
    // string.
    std::string LastTarget() const
    {
        const auto seen = server->Requests();
        return seen.empty() ? std::string() : seen.back().target;
    }
    std::string LastBody() const
    {
        const auto seen = server->Requests();
        return seen.empty() ? std::string() : seen.back().body;
    }

    // The defaults match the "/im/vsphere/vc-1/" part of the scripted paths. A test that changes
    // the id must script its paths to suit.
    vzm::InfrastructureListItem Item(const char* id = "vc-1", const char* type = "vsphere")
    {
        vzm::InfrastructureListItem item;
        item.id = id;
        item.type = type;
        return item;
    }

    // Guards script, which the server's handler reads and the test body writes. Code that touches
    // script.answers directly must take it too.
    std::mutex scriptLock;
    Script script;
    pyx::objptr_t<vzm::VzmServerClient> client;
};

TEST(VzmServerClientBodies, WritesTheStandardFilterByteForByte)
{
    pyx::types::vector_t<vzm::FilterSpec> filters;
    vzm::BuildInventoryFilterSpecs(filters);
    // ASSERT, since the next line indexes entry 8 and would run past the end of a shorter list.
    ASSERT_EQ(filters.size(), 9u);
    EXPECT_EQ(filters[8].properties.size(), 17u);
    const vzm::ObjectSetSpec set = vzm::BuildInventoryObjectSetSpec("group-d1");
    const std::string body = S(vzm::WriteFilterBody(&set, filters));
    // Only the start of the body is spelled out, up to the second object. The double space after
    // traversalPath and the space before some closing brackets are part of the format being
    // checked. The quotes inside the setting name must come out as &quot;.
    const std::string expected =
        "<filter><objectSetSpecs><containerView root=\"group-d1\" recursive=\"true\">"
        "</containerView><objectView root=\"ServiceInstance:ServiceInstance\" skip=\"true\">"
        "<traversalPath  objectType=\"ServiceInstance\" path=\"content.setting\" />"
        "</objectView></objectSetSpecs>"
        "<object type=\"OptionManager\" ><property "
        "name=\"setting[&quot;VirtualCenter.InstanceName&quot;].value\" /></object>"
        "<object type=\"Folder\" ><property name=\"name\" /><property name=\"parent\" /></object>";
    EXPECT_EQ(body.substr(0, expected.size()), expected);
    // Pins the other end of the body: config.managedBy is the last property of the last object,
    // directly before the closing filter tag.
    EXPECT_NE(body.find("<property name=\"config.managedBy\" /></object></filter>"),
              std::string::npos);

    // Without an object set; every attribute value through the escaper.
    auto one = Many<vzm::FilterSpec>(1);
    // Both the type and the property name carry a character that XML reserves, so writing either
    // one raw would change the result.
    one[0].type = "T<1>";
    one[0].properties.push_back("a&b");
    EXPECT_EQ(
        S(vzm::WriteFilterBody(nullptr, one)),
        "<filter><object type=\"T&lt;1&gt;\" ><property name=\"a&amp;b\" /></object></filter>");

    // Covers the optional parts. A traversal path writes skip only when hasSkip is set, here with
    // the value still at its default of false. Its child has no attributes and comes out as
    // "<traversalPath  />". The container and object views write recursive and skip even when
    // these are false. An empty filter list adds no object elements.
    vzm::ObjectSetSpec custom;
    custom.containerViews.resize(1);
    custom.containerViews[0].root = "r\"1";
    custom.containerViews[0].types.push_back("A");
    custom.containerViews[0].types.push_back("B");
    custom.objectViews.resize(1);
    custom.objectViews[0].root = "o";
    custom.objectViews[0].traversalPaths.resize(1);
    custom.objectViews[0].traversalPaths[0].hasSkip = true;
    custom.objectViews[0].traversalPaths[0].children.resize(1);
    EXPECT_EQ(S(vzm::WriteFilterBody(&custom, pyx::types::vector_t<vzm::FilterSpec>())),
              "<filter><objectSetSpecs><containerView root=\"r&quot;1\" recursive=\"false\">"
              "<object type=\"A\" /><object type=\"B\" /></containerView>"
              "<objectView root=\"o\" skip=\"false\"><traversalPath  skip=\"false\">"
              "<traversalPath  /></traversalPath></objectView></objectSetSpecs></filter>");
}

TEST(VzmServerClientBodies, WritesProtectionInformation)
{
    pyx::datetime::SystemTime st{};
    st.year = 2021;
    st.month = 6;
    st.day = 10;
    st.hour = 15;
    st.minute = 16;
    st.second = 39;
    st.milliseconds = 123;
    pyx::datetime_t t;
    pyx::datetime::SystemTimeToFileTimeChecked(st, t);

    auto list = Many<vzm::VmProtectionInfo>(4);
    list[0].id = "vm-1";
    // The tenant id holds an ampersand to show it is escaped. Entry 1 sets an empty tenant id and
    // entry 2 sets none; both are written without the attribute.
    list[0].tenantId.set(pyx::string16_t(u"t&1"));
    list[0].osInfo = "Windows 10 (x64)";
    // The updates bits choose which elements are written, but a chosen element still needs a
    // value. Five bits are set here and only three elements appear: osInfo, the realtime start and
    // the full scan start.
    list[0].updates = 0x1 | 0x2 | 0x8 | 0x10 | 0x100;
    list[0].protectionStartedTimestamp = t; // 0x8 asked, but its time is not set
    list[0].lastFullScanStartedTimestamp = t;
    list[0].lastInfectionFoundTimestamp = pyx::datetime_t(); // no time: not written
    list[1].id = "vm-2";
    list[1].tenantId.set(pyx::string16_t());
    list[2].id = "a\"b";
    // Two bits, two elements: the realtime stop and the full scan completion. osInfo is not asked
    // for and is left out.
    list[2].updates = 0x4 | 0x20;
    list[2].protectionStoppedTimestamp = t;
    list[2].lastFullScanCompletedTimestamp = t;
    list[3].id = "vm-4";
    list[3].updates = 0x1ff; // nothing set: nothing written

    // Two time formats are in use. The realtime element has whole seconds, "15:16:39Z", while the
    // header and the scan elements have seven decimals, so 123 ms becomes ".1230000". osInfo is
    // percent-encoded, with a space as %20 and brackets as %28 and %29; ids are XML-escaped and
    // get the "VirtualMachine:" prefix. A vm with nothing to report keeps its empty element.
    EXPECT_EQ(
        S(vzm::VzmServerClient::WriteProtectionInfoBody("svm-<1>", t, list)),
        "<protectionInfo svmUuid=\"svm-&lt;1&gt;\" timestamp=\"2021-06-10T15:16:39.1230000Z\">\n"
        " <vm id=\"VirtualMachine:vm-1\" tenantId=\"t&amp;1\" >\n"
        "  <osInfo>Windows%2010%20%28x64%29</osInfo>\n"
        "  <lastRealtimeProtected started=\"2021-06-10T15:16:39Z\" />\n"
        "  <lastFullScanStarted timestamp=\"2021-06-10T15:16:39.1230000Z\" />\n"
        " </vm>\n"
        " <vm id=\"VirtualMachine:vm-2\" >\n"
        " </vm>\n"
        " <vm id=\"VirtualMachine:a&quot;b\" >\n"
        "  <lastRealtimeProtected stopped=\"2021-06-10T15:16:39Z\" />\n"
        "  <lastFullScanCompleted timestamp=\"2021-06-10T15:16:39.1230000Z\" />\n"
        " </vm>\n"
        " <vm id=\"VirtualMachine:vm-4\" >\n"
        " </vm>\n"
        "</protectionInfo>");
}

TEST_F(VzmServerClientTest, ChecksEveryStatus)
{
    Start();
    // One row per status with the code expected from CheckResponse, where 0 means it must not
    // throw. ignore503 excuses 503 alone: the 404 row sets it and still fails. A redirect counts
    // as an error as well.
    struct Case
    {
        uint16_t status;
        bool ignore503;
        pyx::result_t code;
    } cases[] = {
        {200, false, 0},
        {204, false, 0},
        {302, false, pyx::eUnspecifiedError},
        {401, false, pyx::eAccessDenied},
        {403, false, pyx::eProhibited},
        {410, false, pyx::eInvalidVersion},
        {500, false, pyx::eUnspecifiedError},
        {503, false, static_cast<pyx::result_t>(0xA0770001u)},
        {503, true, 0},
        {404, true, pyx::eUnspecifiedError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        vzm::RestResponse response;
        response.status = c.status;
        response.body = "no access";
        try {
            client->CheckResponse(response, c.ignore503);
            // Reached only when nothing was thrown, so a row that expects an error fails here. A
            // row that expects success but throws fails in the handler instead, since its code is
            // 0.
            EXPECT_EQ(c.code, 0);
        } catch (const pyx::ResultCodeException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_EQ(e.GetDescriptionText(), U("REST error: no access"));
        }
    }
    // A Latin-1 body keeps the status's code; a long body is cut in the
    // message and in the trace.
    vzm::RestResponse latin;
    latin.status = 401;
    // The byte FC alone is not valid UTF-8. The message must show it as U+00FC, and the odd body
    // must not hide the access error.
    latin.body = "Zugriff verweigert: \xFC";
    try {
        client->CheckResponse(latin, false);
        ADD_FAILURE();
    } catch (const pyx::ResultCodeException& e) {
        EXPECT_EQ(e.GetCode(), pyx::eAccessDenied);
        EXPECT_EQ(e.GetDescriptionText(),
                  pyx::string16_t(u"REST error: Zugriff verweigert: \u00fc"));
    }
    services.tracer.SetMaxLevel(1000);
    vzm::RestResponse big;
    big.status = 500;
    big.body = pyx::types::string8_t(std::string(10000, 'b').c_str());
    try {
        client->CheckResponse(big, false);
    } catch (const pyx::ResultCodeException& e) {
        // 12 is the length of "REST error: " and 1024 the part of the body that is kept, so 10000
        // characters shrink to a message of 1036.
        EXPECT_EQ(e.GetDescriptionText().size(), 12u + 1024u);
    }
    // The trace may hold part of the body but no run of 5000 characters from it. The full size is
    // still given as a number.
    EXPECT_FALSE(services.tracer.Contains(std::string(5000, 'b')));
    EXPECT_TRUE(services.tracer.Contains("(10000 bytes)"));
}

TEST_F(VzmServerClientTest, ListsInfrastructuresAndReadsTheirDetails)
{
    Start();
    // The second entry has neither a type nor a connection status and is expected to be dropped
    // without failing the call. The third has an unusual element name and no name child, yet is
    // read.
    Answer("/api/1.0/im/vsphere",
           "<list>"
           "<infrastructure id=\"vc-1\" type=\"vsphere\"><name>Main "
           "&#xe9;</name><serverId>s1</serverId>"
           "<connectionStatus><state>CONNECTED</state><cause>INVALID_CERTIFICATE</cause>"
           "<message>ok</message></connectionStatus></infrastructure>"
           "<infrastructure id=\"vc-2\"><name>broken</name></infrastructure>"
           "<x id=\"vc-3\" type=\"vsphere\"><connectionStatus><state>connected</state>"
           "</connectionStatus></x></list>");
    // Starts with an entry already in the list to show that results are appended: one old entry
    // and two readable ones make three.
    auto list = Many<vzm::InfrastructureListItem>(1);
    list[0].id = "old";
    client->QueryInfrastructures(list);
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(S(list[0].id), "old");
    EXPECT_EQ(S(list[1].id), "vc-1");
    EXPECT_EQ(S(list[1].name), "Main \xC3\xA9");
    EXPECT_EQ(S(list[1].serverId), "s1");
    EXPECT_EQ(list[1].connectionStatus.state, 1);
    EXPECT_EQ(list[1].connectionStatus.cause, 4);
    EXPECT_EQ(S(list[1].connectionStatus.message), "ok");
    EXPECT_EQ(S(list[2].id), "vc-3");
    // State names are matched by exact case: "CONNECTED" gave 1 above, "connected" gives 0.
    EXPECT_EQ(list[2].connectionStatus.state, 0);

    // Details of a chosen infrastructure, with an id that needs escaping.
    client->UseInfrastructure(Item("a/b?c"));
    Answer("/api/1.0/im/vsphere/a%2Fb%3Fc",
           "<info id=\"a/b?c\" type=\"vsphere\"><rootId>group-d1</rootId>"
           "<protectionPlatformType>VSHIELD</protectionPlatformType><serverName>srv</serverName></"
           "info>");
    vzm::InfrastructureInfo info;
    info.locale = "de";
    client->QueryInfrastructureInfo(info);
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere/a%2Fb%3Fc");
    EXPECT_EQ(S(info.id), "a/b?c");
    EXPECT_EQ(S(info.rootId), "group-d1");
    EXPECT_EQ(info.protectionPlatformType, 2);
    EXPECT_EQ(info.serverName, pyx::string16_t(u"srv"));
    EXPECT_EQ(S(info.locale), "de"); // absent: kept

    // A success answer without XML fails.
    {
        // Changes only the content type and leaves the valid XML body in place, so the type alone
        // causes the failure. Calling Answer here would set it back to XML.
        std::lock_guard<std::mutex> lock(scriptLock);
        script.answers["/api/1.0/im/vsphere"].contentType = "text/plain";
    }
    EXPECT_EQ(CodeOf([&] { client->QueryInfrastructures(list); }), pyx::eInvalidResult);
    // TestConnection hands the code back as its result, where the member query throws it.
    EXPECT_EQ(vzm::VzmServerClient::TestConnection(&services.locator, Settings()),
              pyx::eInvalidResult);
}

TEST_F(VzmServerClientTest, CreatesAndPollsASynchronizer)
{
    Start();
    client->UseInfrastructure(Item("vc-1"));
    Answer("/api/1.0/im/vsphere/vc-1/inventorySync", "<synchronizer id=\"sync-7\"/>", 201);
    pyx::types::vector_t<vzm::FilterSpec> filters;
    vzm::BuildInventoryFilterSpecs(filters);
    const vzm::ObjectSetSpec set = vzm::BuildInventoryObjectSetSpec("group-d1");
    EXPECT_EQ(S(client->CreateSynchronizerImpl(&set, filters)), "sync-7");
    // The posted body must be exactly what WriteFilterBody gives for the same set and filters,
    // whose text is checked in the tests above.
    EXPECT_EQ(LastBody(), S(vzm::WriteFilterBody(&set, filters)));
    EXPECT_EQ(server->Requests().back().Header("Content-Type"), "text/xml; charset=utf-8");

    Answer(
        "/api/1.0/im/vsphere/vc-1/inventorySync/sync-7",
        "<updates version=\"17\" moreDataAvailable=\"true\">"
        "<addObjects><object id=\"VirtualMachine:vm-42\" type=\"VirtualMachine\">"
        "<p name=\"name\">vm &amp; co</p>"
        "<p name=\"parent\"><MobId value=\"Folder:group-v3\"/></p>"
        "<p name=\"config.vAppConfig.product\"><product><name>x</name></product></p>"
        "<p name=\"runtime.host\"><MobId value=\"a\"/><MobId value=\"b\"/></p>"
        "<p name=\"guest.ipAddress\" action=\"remove\">1.2.3.4</p>"
        "</object><object id=\"Folder:f\" type=\"Folder\"/></addObjects>"
        "<modifyObjects/><removeObjects><o id=\"VirtualMachine:vm-1\"/></removeObjects></updates>");
    vzm::ObjectUpdates updates;
    // An empty version means a first poll, so the target has no version parameter.
    client->PollInventorySync("sync-7", "", updates);
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere/vc-1/inventorySync/sync-7");
    EXPECT_EQ(S(updates.version), "17");
    EXPECT_TRUE(updates.moreDataAvailable);
    ASSERT_EQ(updates.addObjects.size(), 2u);
    const vzm::ObjectUpdate& vm = updates.addObjects[0];
    EXPECT_EQ(S(vm.id), "VirtualMachine:vm-42");
    ASSERT_EQ(vm.properties.size(), 5u);
    EXPECT_EQ(vm.properties[0].value, pyx::string16_t(u"vm & co"));
    EXPECT_EQ(vm.properties[1].value, pyx::string16_t(u"Folder:group-v3"));
    EXPECT_FALSE(vm.properties[1].complex);
    EXPECT_TRUE(vm.properties[2].complex);
    EXPECT_TRUE(vm.properties[3].complex);
    EXPECT_TRUE(vm.properties[4].removed);
    EXPECT_TRUE(vm.properties[4].value.empty());
    EXPECT_TRUE(vm.properties[4].node);
    EXPECT_TRUE(updates.addObjects[1].properties.empty());
    ASSERT_EQ(updates.removeObjects.size(), 1u);

    // A later poll carries the version; TRUE is not true.
    Answer("/api/1.0/im/vsphere/vc-1/inventorySync/sync-7?version=17",
           "<u version=\"18\" "
           "moreDataAvailable=\"TRUE\"><addObjects/><modifyObjects/><removeObjects/></u>");
    // Reuses the filled updates object on purpose: the two objects added by the first poll must be
    // gone, so a poll replaces the lists and does not append to them.
    client->PollInventorySync("sync-7", "17", updates);
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere/vc-1/inventorySync/sync-7?version=17");
    EXPECT_FALSE(updates.moreDataAvailable);
    EXPECT_TRUE(updates.addObjects.empty());

    // For a poll, 204 and 503 both mean there is nothing new. The call returns normally, version
    // 18 stands and no more data is announced, so a caller can simply poll again with the same
    // version.
    for (int status : {204, 503}) {
        Answer("/api/1.0/im/vsphere/vc-1/inventorySync/sync-7?version=18", "", status);
        client->PollInventorySync("sync-7", "18", updates);
        EXPECT_EQ(S(updates.version), "18");
        EXPECT_FALSE(updates.moreDataAvailable);
    }
    Answer("/api/1.0/im/vsphere/vc-1/inventorySync/sync-7?version=18", "gone", 410);
    {
        std::lock_guard<std::mutex> lock(scriptLock);
        // Set after Answer, which restores the XML type. The expected code is that of status 410,
        // not the one for a wrong content type, so the status has to be judged first.
        script.answers["/api/1.0/im/vsphere/vc-1/inventorySync/sync-7?version=18"].contentType =
            "text/plain";
    }
    EXPECT_EQ(CodeOf([&] { client->PollInventorySync("sync-7", "18", updates); }),
              pyx::eInvalidVersion);
    // A synchronizer id or version with reserved characters stays one value.
    Answer("/api/1.0/im/vsphere/vc-1/inventorySync/s%2F1?version=a%26b", "", 204);
    client->PollInventorySync("s/1", "a&b", updates);
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere/vc-1/inventorySync/s%2F1?version=a%26b");
}

TEST_F(VzmServerClientTest, PullsProtectionInformation)
{
    Start();
    Answer("/api/1.0/im/vsphere/vc-1/protectioninfo",
           "<protectionInfo>"
           "<vm id=\"VirtualMachine:vm-7\"><osInfo>Windows%20Server%202016</osInfo>"
           "<lastRealtimeProtected timestamp=\"2021-06-10T15:16:39.123Z\"/>"
           "<lastFullScanStarted timestamp=\"not a time\"/>"
           "<lastInfectionFound timestamp=\"2021-06-10T15:16:39.Z\"/>"
           "<nsxPolicyStatus>APPLIED</nsxPolicyStatus><netNsxPolicyStatus>applied</"
           "netNsxPolicyStatus></vm>"
           "<vm id=\"a:b:c\"><osInfo>bad%00text</osInfo></vm>"
           "<vm id=\"vm-9\"/></protectionInfo>");
    services.tracer.SetMaxLevel(1000);
    pyx::types::vector_t<vzm::VmProtectionInfo> list;
    // The first argument is a path prefix with its trailing slash, placed after "/api/1.0/". An
    // empty second argument leaves out the svmUuid parameter.
    client->GetVmProtectionInfoList(u"im/vsphere/vc-1/", "", list);
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere/vc-1/protectioninfo");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(S(list[0].id), "vm-7");
    EXPECT_EQ(S(list[0].osInfo), "Windows Server 2016");
    EXPECT_EQ(list[0].lastProtectionTimestamp, vzm::ParseIsoTimestamp("2021-06-10T15:16:39.123Z"));
    // An unreadable time leaves its own field invalid; the rest of the entry and the entries after
    // it are still read.
    EXPECT_FALSE(list[0].lastFullScanStartedTimestamp.IsValid());
    EXPECT_FALSE(list[0].lastInfectionFoundTimestamp.IsValid()); // malformed: traced, no time
    EXPECT_TRUE(services.tracer.Contains("lastInfectionFound"));
    // Policy status names are case-sensitive too: "APPLIED" gives 3 and "applied" gives 0.
    EXPECT_EQ(list[0].nsxPolicyStatus, 3);
    EXPECT_EQ(list[0].netNSXPolicyStatus, 0);
    // The id loses everything up to the first colon only, so "a:b:c" becomes "b:c". An id without
    // a colon, like "vm-9" below, stays whole.
    EXPECT_EQ(S(list[1].id), "b:c");
    EXPECT_EQ(S(list[1].osInfo), "bad%00text"); // refused decoding keeps the text
    EXPECT_TRUE(services.tracer.Contains("UriDecode(osInfo) failed, e="));
    EXPECT_EQ(S(list[2].id), "vm-9");

    Answer("/api/1.0/im/vsphere/vc-1/protectioninfo?svmUuid=u%201", "<p/>");
    client->GetVmProtectionInfoList(u"im/vsphere/vc-1/", "u 1", list);
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere/vc-1/protectioninfo?svmUuid=u%201");

    // Pushed, then read back.
    Answer("/api/1.0/im/vsphere/vc-1/protectioninfo", "", 204);
    auto push = Many<vzm::VmProtectionInfo>(1);
    push[0].id = "vm-7";
    push[0].osInfo = "Linux";
    // Bit 0x1 selects osInfo. Without it the text would not be part of the pushed body.
    push[0].updates = 1;
    client->SetVmProtectionInfoList(u"im/vsphere/vc-1/", "svm-1", push);
    EXPECT_EQ(server->Requests().back().method, "POST");
    EXPECT_NE(LastBody().find("<osInfo>Linux</osInfo>"), std::string::npos);
    // rfind with position 0 tests for a prefix. The check stops before the timestamp's value,
    // because the call takes no time from the test.
    EXPECT_EQ(LastBody().rfind("<protectionInfo svmUuid=\"svm-1\" timestamp=\"", 0), 0u);
}

TEST_F(VzmServerClientTest, ReadsNsxGroupsAndProfiles)
{
    Start();
    services.tracer.SetMaxLevel(1000);
    Answer("/api/1.0/im/vsphere/vc-1/nsx/manager/securitygroups",
           "<groups><nsxSecurityGroup id=\"g1\"><name>G1</name><vmList>"
           "<vm id=\"VirtualMachine:vm-12\"><name>V</name></vm><other/></vmList></nsxSecurityGroup>"
           "<comment/><nsxSecurityGroup id=\"g2\"><name>G2</name></nsxSecurityGroup></groups>");
    pyx::types::vector_t<vzm::vcenter::facade::nsx::NsxSecurityGroupInfo> groups;
    client->GetSecurityGroups(Item(), true, groups);
    // The flag is sent as a digit, 1 here and 0 for the profiles below. The answer is scripted
    // without the query and is found by its path.
    EXPECT_EQ(LastTarget(), "/api/1.0/im/vsphere/vc-1/nsx/manager/securitygroups?fillVmList=1");
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].virtualMachines.size(), 1u);
    EXPECT_EQ(S(groups[0].virtualMachines[0].id), "vm-12");
    // A group without a vmList is valid and has no machines. In the first group, the unknown
    // element beside the vm is passed over and not counted.
    EXPECT_TRUE(groups[1].virtualMachines.empty());
    EXPECT_TRUE(services.tracer.Contains("Unexpected node skipped: comment"));

    Answer("/api/1.0/im/vsphere/vc-1/nsx/manager/securitygroups/g%2F1",
           "<nsxSecurityGroup id=\"g/1\"><name>One</name></nsxSecurityGroup>");
    vzm::vcenter::facade::nsx::NsxSecurityGroupInfo group;
    // For a single group the root element is the group itself, without a surrounding list.
    client->QuerySecurityGroupInfo(Item(), "g/1", group);
    EXPECT_EQ(S(group.id), "g/1");

    Answer("/api/1.0/im/vsphere/vc-1/nsx/manager/services/fileProtection/serviceprofiles",
           "<profiles><nsxServiceProfile id=\"p1\"><name>P</name></nsxServiceProfile>"
           "<nsxServiceProfile id=\"p2\"><name>Q</name><vendorTemplate id=\"t\"><name>T</name>"
           "<idFromVendor>v</idFromVendor></vendorTemplate></nsxServiceProfile></profiles>");
    pyx::types::vector_t<vzm::vcenter::facade::nsx::NsxServiceProfile> profiles;
    client->GetNsxServiceProfiles(Item(), false, profiles);
    EXPECT_NE(LastTarget().find("serviceprofiles?fillVmList=0"), std::string::npos);
    ASSERT_EQ(profiles.size(), 2u);
    // The vendor template is optional as a whole: a profile without one is read and its template
    // fields stay empty.
    EXPECT_TRUE(profiles[0].templateId.empty());
    EXPECT_EQ(profiles[1].templateName, pyx::string16_t(u"T"));
    EXPECT_EQ(profiles[1].idFromVendor, pyx::string16_t(u"v"));

    Answer("/api/1.0/im/vsphere/vc-1/nsx/manager/services/fileProtection/serviceprofiles",
           "<profiles><nsxServiceProfile id=\"p2\"><name>Q</name><vendorTemplate id=\"t\">"
           "<name>T</name></vendorTemplate></nsxServiceProfile></profiles>");
    // Once a template is present it must be complete; this one lacks idFromVendor and the call
    // fails. Only failure is required here, not a certain code.
    EXPECT_NE(CodeOf([&] { client->GetNsxServiceProfiles(Item(), false, profiles); }), 0);
}

TEST_F(VzmServerClientTest, ReadsMappingsAndTenantInventories)
{
    Start();
    const std::string mappings = "/api/1.0/mt/vsphere/ResourcePoolToVWdxMappings";
    Answer(mappings,
           "<m version=\"5\"><changes>"
           "<addMapping><x vWdxId=\"w1\" vWdxName=\"W1\"><p>resgroup-1</p><p>resgroup-2</p>"
           "</x><x vWdxId=\"w2\" vWdxName=\"W2\"/></addMapping>"
           "<deleteMapping><x vWdxId=\"w3\" vWdxName=\"W3\"/></deleteMapping>"
           "<other/></changes></m>");
    vzm::TenantsInfoUpdates updates;
    // True means that changes were read. Empty svmUuid and version arguments are left out of the
    // query. A mapping without pools is kept, and the unknown element under changes is ignored.
    EXPECT_TRUE(client->QueryResourcePoolMappings(Item(), u"", u"", updates));
    EXPECT_EQ(LastTarget(), mappings + "?infra=vc-1");
    ASSERT_EQ(updates.addMappings.size(), 2u);
    EXPECT_EQ(updates.addMappings[0].resourcePools.size(), 2u);
    EXPECT_TRUE(updates.addMappings[1].resourcePools.empty());
    EXPECT_EQ(updates.deleteMappings.size(), 1u);
    EXPECT_TRUE(updates.updateMappings.empty());
    EXPECT_EQ(updates.version, pyx::string16_t(u"5"));

    Answer(mappings, "", 204);
    // 204 gives false and leaves the version at 5, so the caller can ask again with it. The
    // parameters come in the order infra, svmUuid, version.
    EXPECT_FALSE(client->QueryResourcePoolMappings(Item(), u"svm 1", u"5", updates));
    EXPECT_EQ(LastTarget(), mappings + "?infra=vc-1&svmUuid=svm%201&version=5");
    EXPECT_EQ(updates.version, pyx::string16_t(u"5"));

    Answer("/api/1.0/mt/tenantsByVWdx/w1/inventory",
           "<inv><entry id=\"e1\"><tenant moRef=\"resgroup-1\" name=\"T\">"
           "<o moRef=\"vm-1\" name=\"V1\"/></tenant></entry></inv>");
    vzm::TenantInventory inventory;
    client->QueryTenantInventory(u"w1", inventory);
    ASSERT_EQ(inventory.entries.size(), 1u);
    ASSERT_EQ(inventory.entries[0].tenants.size(), 1u);
    EXPECT_EQ(S(inventory.entries[0].tenants[0].objects[0].id), "vm-1");

    Answer("/api/1.0/mt/tenantsByVWdx/w1/inventory", "", 204);
    client->QueryTenantInventory(u"w1", inventory);
    // No content is not an error here and does not clear the inventory: the entry from the first
    // query is still present.
    EXPECT_EQ(inventory.entries.size(), 1u);
    Answer("/api/1.0/mt/tenantsByVWdx/w1/inventory", "", 503);
    // Unlike the synchronizer poll, this query reports 503 as an error.
    EXPECT_EQ(CodeOf([&] { client->QueryTenantInventory(u"w1", inventory); }),
              static_cast<pyx::result_t>(0xA0770001u));
}

TEST_F(VzmServerClientTest, ShutdownEndsAHeldRequestFromAnotherThread)
{
    // Signals that the request has arrived and then holds back the reply, so the client's call
    // stays open until something on the client's side ends it.
    Serve([&](const Request&, Reply&) {
        arrived.Open();
        release.Wait();
    });
    client.Attach(new vzm::VzmServerClient(&services.locator, Settings()));
    // Written by the caller thread and read by the test only after join, so it needs no lock.
    pyx::result_t code = 0;
    std::thread caller([&] {
        pyx::types::vector_t<vzm::InfrastructureListItem> list;
        code = CodeOf([&] { client->QueryInfrastructures(list); });
    });
    // Shutdown must come while the request is held. Without this wait it could run before the
    // request was sent, and the test would then cover only the refusal of new calls, which is
    // checked further down.
    ASSERT_TRUE(arrived.Wait());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->Shutdown(), 0);
    caller.join();
    // Ended by the shutdown, long before the transport's low-speed window
    // (a minute) would have ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(code, pyx::eOperationCancelled);
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    // Shutdown is lasting: a call begun afterwards fails with the same code as the interrupted
    // one. A second Shutdown is allowed and also returns 0.
    EXPECT_EQ(CodeOf([&] { client->QueryInfrastructures(list); }), pyx::eOperationCancelled);
    EXPECT_EQ(client->Shutdown(), 0);
    // Lets the held handler return. It is opened only after the checks, because an earlier reply
    // could have ended the request in place of the shutdown.
    release.Open();
}

} // namespace
