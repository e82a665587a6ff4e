/*
 * Builds a scripted SVM that can write its answers and fills it from a parameter tree.
 * SeededSvm::Make registers the schema's descriptors and creates the converter first, because the
 * SVM is constructed with pointers to both. SeedSvm then reads the tree through Reader objects,
 * one for the root and one for each array element, which share one `wrong` string and stop at the
 * first refusal. Parsed entries gather in local vectors, and the SVM's setters run only after the
 * last check has passed.
 */
#include "svm_seed.h"

#include <brixel/omnideck/params_converter.h>
#include <pyx/object.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <QString>

#include <arpa/inet.h>

#include <cstring>
#include <limits>
#include <vector>

namespace console_host {

namespace {

using ConverterObject = pyx::Object<brixel::omnideck::ParamsConverter, pyx::LocatorObjectFactory>;
namespace gc = vzm::conn::gui_calls;
namespace ip = vzm::ip_processor;

// The class of the registry that enumerates vzm_external_schema's
// descriptors.
constexpr uint32_t kExternalSchemaRegistry = 0x3D0CAFE5u;

// The position in the table is the type's number, so the order has to follow the type constants of
// VDPAR::Value. A number outside 0 to 11 gives "unknown" instead of reading past the table.
const char* TypeName(int type)
{
    static const char* const names[] = {"empty", "string", "bool",  "int",    "long",   "datetime",
                                        "date",  "blob",   "float", "double", "params", "array"};
    return type >= 0 && type < int(sizeof names / sizeof *names) ? names[type] : "unknown";
}

// Converts UTF-16 to UTF-8; a null text becomes an empty string.
std::string Narrow(const char16_t* text)
{
    return text ? QString::fromUtf16(text).toStdString() : std::string();
}

// Walks one container, refusing names outside `known` and values of
// another type than asked.
class Reader
{
public:
    // Keeps references to the container and to `wrong`, so both must outlive the reader. The path
    // is the prefix for messages and is empty for the root.
    Reader(const VDPAR::Params& params, std::string path, std::string& wrong)
        : m_params(params), m_path(std::move(path)), m_wrong(wrong)
    {
    }

    // False when a name of the container is not in `known`.
    bool OnlyKnown(std::initializer_list<const char*> known)
    {
        // The array has to be given back by hand, which is why the loop below ends through its
        // condition and not through a return.
        VDSTD::AKWSTRARR names;
        m_params.GetNames(&names);
        bool ok = true;
        // `ok` is cleared for each name and set again by a match, so the loop stops at the first
        // unknown name. A container without names passes.
        for (uint32_t i = 0; ok && i < names.count; ++i) {
            const std::string name = Narrow(names.At(i));
            ok = false;
            std::string list;
            for (const char* k : known) {
                ok = ok || name == k;
                // The list is built to its end even after a match, but it is used only when
                // nothing matched, to show the accepted names.
                list += std::string(list.empty() ? "" : ", ") + "\"" + k + "\"";
            }
            if (!ok)
                m_wrong = "unknown value \"" + Path(name) + "\" (known: " + list + ")";
        }
        VDSTD_FreeArrayWSTR(&names);
        return ok;
    }

    // The value under `name`, null when there is none; false when it has
    // another type.
    bool Get(const char* name, int type, VDSTD::CAutoPtr<VDPAR::Value>& out)
    {
        const std::u16string wide = QString::fromLatin1(name).toStdU16String();
        VDPAR::Value* found = nullptr;
        // An absent value counts as success and leaves `out` null, so callers have to test `out`
        // before they use it.
        if (!m_params.TryGetValue(wide.c_str(), &found))
            return true;
        // `out` takes the value over before the type check, so a value of the wrong type is
        // released as well.
        out.Attach(found);
        if (out->GetType() == type)
            return true;
        m_wrong = "\"" + Path(name) + "\" must be " + TypeName(type) + ", not " +
                  TypeName(out->GetType());
        // Comes after the message, which still reads the type from the value.
        out.Attach(nullptr);
        return false;
    }

    // The type of `out` picks the Assign overload, 8-bit or 16-bit text. An absent value leaves
    // `out` as the caller set it.
    template <class S> bool String(const char* name, S& out)
    {
        VDSTD::CAutoPtr<VDPAR::Value> value;
        if (!Get(name, VDPAR::Value::STRING_T, value))
            return false;
        if (value)
            Assign(value->GetString(), out);
        return true;
    }

    // Both bounds are inclusive. An absent value leaves `out` alone, so the caller's initial value
    // is the default.
    bool Int(const char* name, int64_t low, int64_t high, int64_t& out)
    {
        VDSTD::CAutoPtr<VDPAR::Value> value;
        if (!Get(name, VDPAR::Value::INT_T, value))
            return false;
        if (!value)
            return true;
        // Callers cast the number to a narrower type afterwards and rely on this check. A
        // platformType of 3 in the first machine gives "VirtualMachines[0]/platformType" must be
        // from 0 to 2, not 3.
        if (value->GetInt() < low || value->GetInt() > high) {
            m_wrong = "\"" + Path(name) + "\" must be from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not " + std::to_string(value->GetInt());
            return false;
        }
        out = value->GetInt();
        return true;
    }

    // Required: the SVM's answer carries its times in the console's trees,
    // whose times are seconds since 1970, so no time cannot be sent.
    bool Time(const char* name, pyx::datetime_t& out)
    {
        VDSTD::CAutoPtr<VDPAR::Value> value;
        if (!Get(name, VDPAR::Value::DATE_TIME_T, value))
            return false;
        if (!value) {
            m_wrong = "\"" + Path(name) + "\" is missing";
            return false;
        }
        out = pyx::datetime_t::FromTimeT(value->GetDateTime());
        return true;
    }

    // Joins prefix and name for messages: "Blocked[1]" and "vlanTag" give "Blocked[1]/vlanTag",
    // while the root's names stand alone.
    std::string Path(const std::string& name) const
    {
        return m_path.empty() ? name : m_path + "/" + name;
    }
    std::string& Wrong() { return m_wrong; }

private:
    static void Assign(const char16_t* text, pyx::types::string8_t& out)
    {
        const std::string narrow = Narrow(text);
        out = pyx::types::string8_t(narrow.c_str());
    }
    static void Assign(const char16_t* text, pyx::types::string16_t& out)
    {
        out = pyx::types::string16_t(text ? text : u"");
    }

    const VDPAR::Params& m_params;
    std::string m_path;
    std::string& m_wrong;
};

// The elements of the array `name`, each a container.
bool Elements(Reader& reader, const char* name, std::vector<VDSTD::CAutoPtr<VDPAR::Params>>& out)
{
    VDSTD::CAutoPtr<VDPAR::Value> array;
    if (!reader.Get(name, VDPAR::Value::ARRAY_T, array))
        return false;
    // Without the array the loop does not run, and the caller gets an empty list and true.
    for (uint32_t i = 0; array && i < array->GetSize(); ++i) {
        const VDSTD::CAutoPtr<VDPAR::Value> element(array->GetAt(i));
        // The type is checked first, so GetParams is called only on a value that holds a
        // container.
        VDSTD::CAutoPtr<VDPAR::Params> params(
            element->GetType() == VDPAR::Value::PARAMS_T ? element->GetParams() : nullptr);
        if (!params) {
            reader.Wrong() = "\"" + reader.Path(name) + "[" + std::to_string(i) +
                             "]\" must be params, not " + TypeName(element->GetType());
            return false;
        }
        out.push_back(std::move(params));
    }
    return true;
}

bool ParseAddress(const std::string& text, pyx::types::vector_t<uint8_t>& out)
{
    unsigned char bytes[16];
    size_t size = 0;
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1)
        size = 4;
    else if (inet_pton(AF_INET6, text.c_str(), bytes) == 1)
        size = 16;
    else
        return false;
    for (size_t i = 0; i < size; ++i)
        out.push_back(bytes[i]);
    return true;
}

} // namespace

// Members are destroyed in reverse order, so the converter goes before the services whose locator
// it was created with.
struct SeededSvm::Parts
{
    testsupport::SerializationServices services;
    pyx::objptr_t<ConverterObject> converter;
};

// The SVM stays null until Make has everything it needs; Svm() dereferences it without a check.
SeededSvm::SeededSvm() : m_parts(new Parts) {}

// Defined here because Parts is a complete type only in this file, and deleting it needs that.
SeededSvm::~SeededSvm()
{
    // The SVM references the converter and the services.
    m_svm.reset();
    m_parts.reset();
}

std::unique_ptr<SeededSvm> SeededSvm::Make(const std::string& schemaModule, std::string& wrong)
{
    // The constructor is private, so std::make_unique cannot call it. Any early return below
    // destroys the half-made object.
    std::unique_ptr<SeededSvm> made(new SeededSvm);
    const testsupport::SchemaModule& schema = testsupport::SchemaModule::Get(schemaModule);
    if (!schema.RegisterDescriptors(kExternalSchemaRegistry, made->m_parts->services.registry)) {
        wrong = "the SVM's descriptors cannot be read from " + schemaModule;
        return nullptr;
    }
    ConverterObject* object = nullptr;
    // An error code and a null object both count as failure.
    if (ConverterObject::CreateObject(&made->m_parts->services.locator, &object) != 0 || !object) {
        wrong = "the SVM's params converter cannot be made";
        return nullptr;
    }
    made->m_parts->converter.Attach(object);
    // The SVM gets plain pointers into Parts. Parts lives on the heap, so they stay valid when the
    // returned unique_ptr is moved.
    made->m_svm.reset(new console_gui_calls::FakeSvm(made->m_parts->converter.get(),
                                                     &made->m_parts->services.registry,
                                                     &made->m_parts->services.allocator));
    return made;
}

bool SeedSvm(const VDPAR::Params& seed, console_gui_calls::FakeSvm& svm, std::string& wrong)
{
    Reader root(seed, "", wrong);
    // Names are checked before values, so a misspelt name is reported instead of being taken for
    // an absent optional value.
    if (!root.OnlyKnown({"ProtectionType", "VirtualMachines", "Blocked"}))
        return false;
    int64_t protectionType = 0;
    if (!root.Int("ProtectionType", 0, std::numeric_limits<int32_t>::max(), protectionType))
        return false;

    // Owns the containers while the readers below refer to them.
    std::vector<VDSTD::CAutoPtr<VDPAR::Params>> vmParams;
    if (!Elements(root, "VirtualMachines", vmParams))
        return false;
    std::vector<gc::VirtualMachine> vms;
    for (size_t i = 0; i < vmParams.size(); ++i) {
        Reader vm(*vmParams[i], "VirtualMachines[" + std::to_string(i) + "]", wrong);
        gc::VirtualMachine made;
        int64_t platform = 0;
        // The chain stops at the first refusal, so `wrong` keeps the message of the value that
        // caused it. Absent strings keep what a new entry holds, and an absent platformType
        // becomes 0.
        if (!vm.OnlyKnown({"vmId", "vmName", "vmPath", "osType", "osName", "ipAddress", "tenantId",
                           "tenantName", "platformType"}) ||
            !vm.String("vmId", made.vmId) || !vm.String("vmName", made.vmName) ||
            !vm.String("vmPath", made.vmPath) || !vm.String("osType", made.osType) ||
            !vm.String("osName", made.osName) || !vm.String("ipAddress", made.ipAddress) ||
            !vm.String("tenantId", made.tenantId) || !vm.String("tenantName", made.tenantName) ||
            !vm.Int("platformType", 0, 2, platform))
            return false;
        made.platformType = uint32_t(platform);
        vms.push_back(made);
    }

    std::vector<VDSTD::CAutoPtr<VDPAR::Params>> blockedParams;
    if (!Elements(root, "Blocked", blockedParams))
        return false;
    std::vector<ip::FilterEntry> blocked;
    for (size_t i = 0; i < blockedParams.size(); ++i) {
        Reader entry(*blockedParams[i], "Blocked[" + std::to_string(i) + "]", wrong);
        ip::FilterEntry made;
        // Read as 16-bit text and narrowed below, since inet_pton takes 8-bit text. An entry
        // without an address ends up with empty text and is refused by ParseAddress.
        pyx::types::string16_t text;
        int64_t vlan = 0;
        if (!entry.OnlyKnown({"address", "vlanTag", "blockBeg", "blockEnd"}) ||
            !entry.String("address", text))
            return false;
        const std::string narrow = Narrow(text.c_str());
        if (!ParseAddress(narrow, made.addr)) {
            wrong = "\"" + entry.Path("address") + "\" must be an IPv4 or IPv6 address, not \"" +
                    narrow + "\"";
            return false;
        }
        // The upper bound is the largest uint16_t, so the cast below loses nothing.
        if (!entry.Int("vlanTag", 0, 65535, vlan) || !entry.Time("blockBeg", made.blockBeg) ||
            !entry.Time("blockEnd", made.blockEnd))
            return false;
        made.vlanTag = uint16_t(vlan);
        blocked.push_back(made);
    }

    // Nothing can be refused from here on. The lists are set even when the seed has none, and are
    // then empty.
    svm.SetProtectionType(uint32_t(protectionType));
    svm.SetVirtualMachines(vms);
    svm.SetBlocked(blocked);
    return true;
}

} // namespace console_host
