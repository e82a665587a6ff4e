// The HTTP proxy settings: copies share one credentials object through its
// counted share block, the engine's own copies and stores keep working on
// the shared holder, and the last reference frees the credentials.
#include "schema_modules.h"

#include <vzm_external_schema/proxy_settings.h>

#include <pyx/remoting.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <pyx_host/remoting_loopback.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using network_services::HttpProxyBasicAuthorization;
using network_services::HttpProxyNtlmAuthorization;
using network_services::HttpProxySettings;
using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using schema_test::ModuleDescriptor;
using testsupport::MemoryStorage;

// Follows one credentials object through every way in which proxy settings are copied, and checks
// who owns it afterwards. The fixture builds settings whose credentials come from a counting
// allocator, so each test can compare reference counts with the number of live blocks. C++ copies
// and the descriptor's helper are expected to share the object, while the engine's copy, storage
// and remoting each produce a separate one. The last test checks which fields carry the secret
// mark.
HttpProxyNtlmAuthorization Ntlm(const char16_t* password)
{
    HttpProxyNtlmAuthorization credentials;
    credentials.UserName = u"proxy-user";
    credentials.DomainName = u"CORP";
    credentials.Password = password;
    return credentials;
}

// Casts without a check, so the settings must hold NTLM credentials: an empty holder or basic
// credentials would make the access undefined. The reference stays valid for as long as some
// holder keeps the object alive.
const HttpProxyNtlmAuthorization& NtlmOf(const HttpProxySettings& settings)
{
    return *static_cast<const HttpProxyNtlmAuthorization*>(settings.AuthorizationSettings.get());
}

// Collects what the tests share: the allocator behind the credentials and the three descriptors,
// fetched from the module by type.
class ProxySettings : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests use the descriptors
    // without checking them again.
    void SetUp() override
    {
        ntlm = ModuleDescriptor<HttpProxyNtlmAuthorization>();
        basic = ModuleDescriptor<HttpProxyBasicAuthorization>();
        settingsDescriptor = ModuleDescriptor<HttpProxySettings>();
        ASSERT_NE(ntlm, nullptr);
        ASSERT_NE(basic, nullptr);
        ASSERT_NE(settingsDescriptor, nullptr);
    }
    // Settings that own NTLM credentials made with `allocator`.
    HttpProxySettings WithNtlm(const char16_t* password)
    {
        // The local credentials vanish on return; what the holder keeps is the copy CopyFrom made
        // from the allocator. The descriptor passed along must be the one for the object's real
        // type, because type_id() and descriptor() answer from it later.
        HttpProxySettings settings;
        settings.Host = "proxy.corp";
        settings.Port = 3128;
        const HttpProxyNtlmAuthorization credentials = Ntlm(password);
        settings.AuthorizationSettings.CopyFrom(&credentials, ntlm, &allocator);
        // However the value is returned, the caller ends up with a count of 1, since a local that
        // still held a reference gives it up on leaving.
        return settings;
    }

    // A member of the fixture, so it outlives every settings object in a test body. The last
    // holder to go frees its block here.
    testsupport::CountingAllocator allocator;
    const SerObjDescriptorEntry* ntlm = nullptr;
    const SerObjDescriptorEntry* basic = nullptr;
    const SerObjDescriptorEntry* settingsDescriptor = nullptr;
};

TEST_F(ProxySettings, CopiesShareOneCredentialsObjectWithCountedReferences)
{
    // Held by pointer so that the test can end each object's life at a chosen moment, in an order
    // that differs from the order of construction.
    auto original = std::make_unique<HttpProxySettings>(WithNtlm(u"s3cret"));
    ASSERT_TRUE(original->AuthorizationSettings);
    EXPECT_EQ(original->AuthorizationSettings.use_count(), 1u);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
    // Kept as a bare address, used purely to compare identity.
    const void* object = original->AuthorizationSettings.get();

    auto copy = std::make_unique<HttpProxySettings>(*original);
    EXPECT_TRUE(copy->Host == original->Host);
    EXPECT_EQ(copy->Port, 3128u);
    EXPECT_EQ(copy->AuthorizationSettings.get(), object) << "one credentials object";
    // Both holders report the same number because the count belongs to the shared object and not
    // to the holder.
    EXPECT_EQ(original->AuthorizationSettings.use_count(), 2u);
    EXPECT_EQ(copy->AuthorizationSettings.use_count(), 2u);
    EXPECT_EQ(allocator.LiveBlocks(), 1u) << "nothing was copied";
    // The credentials keep user, domain and password, and still say what
    // they are.
    EXPECT_TRUE(NtlmOf(*copy).UserName == pyx::types::string16_t(u"proxy-user"));
    EXPECT_TRUE(NtlmOf(*copy).DomainName == pyx::types::string16_t(u"CORP"));
    EXPECT_TRUE(NtlmOf(*copy).Password == pyx::types::string16_t(u"s3cret"));
    EXPECT_EQ(copy->AuthorizationSettings.type_id(), 0x35965149u);
    EXPECT_STREQ(copy->AuthorizationSettings.descriptor()->name, "HttpProxyNtlmAuthorization");
    // Compares the address of the field table, which ties the holder's descriptor to the module's
    // table without requiring the two entries to be the same object.
    EXPECT_EQ(copy->AuthorizationSettings.descriptor()->fields, ntlm->fields);

    // Starts empty, so this covers assignment into a holder with nothing to release: the count
    // goes from 2 to 3.
    HttpProxySettings assigned;
    assigned = *copy;
    EXPECT_EQ(assigned.AuthorizationSettings.get(), object);
    EXPECT_EQ(assigned.AuthorizationSettings.use_count(), 3u);
    assigned = *copy; // again: no extra reference
    EXPECT_EQ(assigned.AuthorizationSettings.use_count(), 3u);

    // Both copies see the same object.
    const_cast<HttpProxyNtlmAuthorization&>(NtlmOf(*original)).Password = u"changed";
    // The password was changed through `original` and is read through `assigned`. Writing does not
    // split the shared object, so a change made through one holder reaches all of them.
    EXPECT_TRUE(NtlmOf(assigned).Password == pyx::types::string16_t(u"changed"));

    // The holders go one at a time, 3 to 2 to 1. The object outlives the settings it was first
    // made for, and the block count stays at 1.
    original.reset();
    EXPECT_EQ(copy->AuthorizationSettings.use_count(), 2u);
    copy.reset();
    EXPECT_EQ(assigned.AuthorizationSettings.use_count(), 1u);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);

    // Other credentials over shared ones let go of the old reference only.
    HttpProxySettings other = WithNtlm(u"other");
    // Brings the first object to two holders, so the assignment that follows releases a reference
    // without freeing anything. Afterwards `keeper` alone holds the "changed" object, `assigned`
    // and `other` share the second one, and two blocks are live.
    HttpProxySettings keeper = assigned;
    assigned = other;
    EXPECT_EQ(keeper.AuthorizationSettings.use_count(), 1u);
    EXPECT_TRUE(NtlmOf(keeper).Password == pyx::types::string16_t(u"changed"));
    EXPECT_EQ(assigned.AuthorizationSettings.use_count(), 2u);
    EXPECT_EQ(allocator.LiveBlocks(), 2u);

    // An empty source empties the target.
    assigned = HttpProxySettings();
    // The empty holder tests false and reports 0, and `other` drops from 2 back to 1.
    EXPECT_FALSE(assigned.AuthorizationSettings);
    EXPECT_EQ(assigned.AuthorizationSettings.use_count(), 0u);
    EXPECT_EQ(other.AuthorizationSettings.use_count(), 1u);
}

// Covers the end of the count twice, first with plain C++ objects and then through the type-erased
// helper that the descriptor offers.
TEST_F(ProxySettings, TheLastReferenceFreesTheCredentials)
{
    {
        HttpProxySettings a = WithNtlm(u"x");
        HttpProxySettings b = a;
        HttpProxySettings c = b;
        EXPECT_EQ(allocator.LiveBlocks(), 1u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);

    // The descriptor's helper copies and destroys settings the same way.
    HttpProxySettings source = WithNtlm(u"y");
    // Makes a new settings object in memory from the allocator and copies into it, which adds a
    // holder: 1 becomes 2.
    void* made = settingsDescriptor->helper->Create(&source, &allocator);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(source.AuthorizationSettings.use_count(), 2u);
    HttpProxySettings assigned;
    // Source first, target second. The other way round, the empty settings would overwrite `made`
    // and the count would fall to 1 and not rise to 3.
    settingsDescriptor->helper->CopyAssign(made, &assigned);
    EXPECT_EQ(source.AuthorizationSettings.use_count(), 3u);
    // Destroy ends the object's life and gives up its reference; the memory is returned separately
    // by Free. Two holders remain, `source` and `assigned`.
    settingsDescriptor->helper->Destroy(made);
    allocator.Free(made);
    EXPECT_EQ(source.AuthorizationSettings.use_count(), 2u);
}

// The engine's field-wise copy makes its own credentials; a shared object
// that the target held stays alive for its other holders.
TEST_F(ProxySettings, TheEnginesCopyIsDeepAndLeavesSharedCredentialsAlone)
{
    testsupport::SerializationServices services;
    // The engine finds the credentials' descriptor by type id through the registry. The settings'
    // own descriptor is handed to each call, so it is not registered.
    services.registry.Register(ntlm);
    objptr_t<pyx::StorageSerializer> engine = new pyx::StorageSerializer(&services.locator);

    const HttpProxySettings source = WithNtlm(u"source");
    HttpProxySettings target = WithNtlm(u"target");
    // A second holder on the target's old credentials, needed to show that the copy replaces the
    // target's reference and does not write into the shared object.
    const HttpProxySettings stillHolding = target;
    ASSERT_EQ(target.AuthorizationSettings.use_count(), 2u);

    ASSERT_EQ(engine->CopyStruct(settingsDescriptor, &source, &target), pyx::sOK);
    // Here the addresses must differ, the opposite of what a C++ copy gives.
    EXPECT_NE(target.AuthorizationSettings.get(), source.AuthorizationSettings.get());
    EXPECT_TRUE(NtlmOf(target).Password == pyx::types::string16_t(u"source"));
    // Reports equality although the two credentials objects have different addresses, so the
    // comparison goes by content.
    EXPECT_EQ(engine->CompareStruct(settingsDescriptor, &source, &target), pyx::sOK);
    EXPECT_TRUE(NtlmOf(stillHolding).Password == pyx::types::string16_t(u"target"));
    // Was 2 before the copy; the target has let go of its reference and the old password is
    // intact.
    EXPECT_EQ(stillHolding.AuthorizationSettings.use_count(), 1u);

    // The deep copy is shared like any other once the settings are copied.
    const HttpProxySettings copyOfTarget = target;
    EXPECT_EQ(copyOfTarget.AuthorizationSettings.get(), target.AuthorizationSettings.get());
    EXPECT_EQ(target.AuthorizationSettings.use_count(), 2u);
}

// Uses basic credentials with 8-bit strings, where the other tests mostly use NTLM, so both
// derived types pass through the engine.
TEST_F(ProxySettings, CredentialsComeBackFromAStorageWithTheirType)
{
    testsupport::SerializationServices services;
    // The base and both derived types are registered, since the field names the base while the
    // stored object is a derived one.
    services.registry.Register(ModuleDescriptor<network_services::HttpAuthorizationSettings>());
    services.registry.Register(basic);
    services.registry.Register(ntlm);
    objptr_t<pyx::StorageSerializer> engine = new pyx::StorageSerializer(&services.locator);

    HttpProxySettings settings;
    settings.Host = "10.0.0.1";
    settings.Port = 8080;
    HttpProxyBasicAuthorization credentials;
    credentials.UserName = "user";
    credentials.Password = "pass";
    settings.AuthorizationSettings.CopyFrom(&credentials, basic, &allocator);
    const HttpProxySettings shared = settings; // stored while shared

    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(engine->SerializeObject(root.get(), &settings, settingsDescriptor), pyx::sOK);
    // A storage keeps the settings whole: the secret marker is for traces.
    EXPECT_NE(root->Dump().find("Password=s8:\"pass\""), std::string::npos) << root->Dump();

    HttpProxySettings restored;
    // The call takes the address of a pointer. As it already points at `restored`, the values land
    // in that object.
    void* into = &restored;
    ASSERT_EQ(engine->DeserializeObject(root.get(), &into, settingsDescriptor), pyx::sOK);
    ASSERT_TRUE(restored.AuthorizationSettings);
    // 0x0849e04e is the basic type and not the base 0x7ed0b3d0 that the field declares. The cast
    // below relies on this.
    EXPECT_EQ(restored.AuthorizationSettings.type_id(), 0x0849e04eu);
    const auto& back =
        *static_cast<const HttpProxyBasicAuthorization*>(restored.AuthorizationSettings.get());
    EXPECT_TRUE(back.UserName == pyx::types::string8_t("user"));
    EXPECT_TRUE(back.Password == pyx::types::string8_t("pass"));
    EXPECT_TRUE(restored.Host == settings.Host);
    EXPECT_EQ(restored.Port, 8080u);

    // Credentials created by the engine can be shared like those made with CopyFrom, so reading
    // settings back does not limit how they are copied later.
    const HttpProxySettings copy = restored;
    EXPECT_EQ(copy.AuthorizationSettings.get(), restored.AuthorizationSettings.get());
    EXPECT_EQ(restored.AuthorizationSettings.use_count(), 2u);
}

// Over a remote call the credentials arrive with their own type (the field
// names only their base), shared or not; a side that does not know the
// type refuses them instead of answering settings without credentials.
TEST_F(ProxySettings, CredentialsTravelOverRemotingWithTheirType)
{
    testsupport::SerializationServices services;
    services.registry.Register(ModuleDescriptor<network_services::HttpAuthorizationSettings>());
    services.registry.Register(basic);
    services.registry.Register(ntlm);
    objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref()),
              pyx::sOK);

    const HttpProxySettings sent = WithNtlm(u"s3cret");
    const HttpProxySettings sharing = sent; // sent while shared
    // Receives memory from services.allocator and has to go back to it. It is read twice, by both
    // receivers, so it is freed at the very end.
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(
        serializer->SerializeBlock(&sent, settingsDescriptor, &services.allocator, &block, &size),
        pyx::sOK);
    const auto* bytes = static_cast<const unsigned char*>(block);
    {
        // Filled with other credentials beforehand, so the password check proves that they were
        // replaced and not merely left in place.
        HttpProxySettings received = WithNtlm(u"replaced");
        pyx::remoting::RemotingTarget target{&received, settingsDescriptor, nullptr};
        uint32_t consumed = 0;
        ASSERT_EQ(serializer->DeserializeBlock({bytes, bytes + size}, target, &consumed,
                                               pyx::remoting::kDeserializeFlags),
                  pyx::sOK);
        // The whole block was used, with no bytes left over.
        EXPECT_EQ(consumed, size);
        ASSERT_TRUE(received.AuthorizationSettings);
        EXPECT_EQ(received.AuthorizationSettings.type_id(), 0x35965149u);
        EXPECT_TRUE(NtlmOf(received).UserName == pyx::types::string16_t(u"proxy-user"));
        EXPECT_TRUE(NtlmOf(received).DomainName == pyx::types::string16_t(u"CORP"));
        EXPECT_TRUE(NtlmOf(received).Password == pyx::types::string16_t(u"s3cret"));
        EXPECT_TRUE(received.Host == sent.Host);
        EXPECT_EQ(received.Port, 3128u);
    }

    // Knows the basic type alone. The block names 0x35965149, the NTLM type, so its lookup fails
    // with eMetaInfoNotFound.
    testsupport::SerializationServices stranger;
    stranger.registry.Register(basic);
    objptr_t<pyx::remoting::IRemotingSerializer> theirs;
    ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&stranger.locator, theirs.Ref()),
              pyx::sOK);
    HttpProxySettings refused;
    pyx::remoting::RemotingTarget target{&refused, settingsDescriptor, nullptr};
    uint32_t consumed = 0;
    EXPECT_EQ(theirs->DeserializeBlock({bytes, bytes + size}, target, &consumed,
                                       pyx::remoting::kDeserializeFlags),
              pyx::eMetaInfoNotFound);
    // The target keeps an empty holder after the refusal, and the receiver's allocator has no live
    // block left from the attempt.
    EXPECT_FALSE(refused.AuthorizationSettings);
    services.allocator.Free(block);
    EXPECT_EQ(stranger.allocator.LiveBlocks(), 0u);
}

// Whatever writes described values into a trace or a dump masks the members
// marked secret: exactly the two passwords are marked.
TEST_F(ProxySettings, OnlyThePasswordsAreMarkedSecret)
{
    // The settings' own table is included although it has no password: its credentials field is
    // not marked itself, the mark sits on the Password field of the credentials.
    for (const SerObjDescriptorEntry* entry : {basic, ntlm, settingsDescriptor}) {
        // The table has no stored length and ends with a marker row. A base row has no name, hence
        // the null test before the std::string is built.
        for (const pyx::SerObjFieldRecord* f = entry->fields; !pyx::SerIsTableEnd(*f); ++f) {
            const bool isPassword = f->name && std::string(f->name) == "Password";
            // Checks both directions at once: a Password without the mark fails, and so does a
            // mark on any other field. For basic credentials that means base row no, UserName no,
            // Password yes.
            EXPECT_EQ(pyx::SerIsSecretField(*f), isPassword)
                << entry->name << "::" << (f->name ? f->name : "(base)");
        }
    }
}

} // namespace
