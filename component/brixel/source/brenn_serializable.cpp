#include <brixel/brenn_serializable.h>

#include <pyx/exceptions.h>

#include <cstring>
#include <mutex>

brenn::RootObject* BrennRoot = nullptr;

namespace brenn {

pyx::result_t HeapAlloc(void** block, uint32_t size) noexcept
{
    if (!BrennRoot)
        return pyx::eNotInitialized;
    return static_cast<IRootSystem*>(BrennRoot)->HeapAlloc(block, size);
}

pyx::result_t HeapRealloc(void** block, void* old, uint32_t size) noexcept
{
    if (!BrennRoot)
        return pyx::eNotInitialized;
    return static_cast<IRootSystem*>(BrennRoot)->HeapRealloc(block, old, size);
}

void HeapFree(void* block) noexcept
{
    if (BrennRoot && block)
        static_cast<IRootSystem*>(BrennRoot)->HeapFree(block);
}

namespace {

// The core's text conversion, fetched once per process.
std::mutex g_routineMutex;
ConvertTextRoutine g_convertText = nullptr;

pyx::result_t GetConvertText(ConvertTextRoutine& routine) noexcept
{
    std::lock_guard<std::mutex> lock(g_routineMutex);
    if (!g_convertText) {
        if (!BrennRoot)
            return pyx::eNotInitialized;
        void* found = nullptr;
        const pyx::result_t code =
            static_cast<IRoot*>(BrennRoot)->GetRoutine(&found, 38, 0x0A02700Bu, 0);
        if (PYX_FAILED(code))
            return code;
        if (!found)
            return pyx::eUnexpected;
        g_convertText = reinterpret_cast<ConvertTextRoutine>(found);
    }
    routine = g_convertText;
    return pyx::sOK;
}

template <class T> pyx::result_t ReserveElements(tMemChunkT<T>& chunk, uint32_t n) noexcept
{
    if (chunk.reserved / sizeof(T) >= n)
        return pyx::sOK;
    if (n > 0xFFFFFFFFu / sizeof(T))
        return pyx::eOutOfMemory;
    void* block = nullptr;
    const pyx::result_t code = HeapAlloc(&block, static_cast<uint32_t>(n * sizeof(T)));
    if (PYX_FAILED(code))
        return code;
    if (!block)
        return pyx::eOutOfMemory;
    if (chunk.buffer)
        std::memmove(block, chunk.buffer, chunk.used);
    HeapFree(chunk.buffer);
    chunk.buffer = static_cast<T*>(block);
    chunk.reserved = static_cast<uint32_t>(n * sizeof(T));
    return pyx::sOK;
}

void ReleaseElement(cStringObj& element) noexcept
{
    element.Free();
}
void ReleaseElement(cSerializable*&) noexcept {}

// Copies the string vector `source` into `target` element by element.
pyx::result_t CopyStrings(cStringVector& target, const cStringVector& source) noexcept
{
    const uint32_t count = source.Count();
    pyx::result_t code = target.Resize(count);
    if (PYX_FAILED(code))
        return code;
    for (uint32_t i = 0; i < count; ++i) {
        code = target.At(i).Assign(source.At(i));
        if (PYX_FAILED(code))
            return code;
    }
    return pyx::sOK;
}

} // namespace

} // namespace brenn

// --- cStringObj --------------------------------------------------------------------------

pyx::result_t cStringObj::Reserve(uint32_t n) noexcept
{
    if (capacity >= n)
        return pyx::sOK;
    if (!BrennRoot)
        return pyx::eNotInitialized;
    uint64_t wanted = n;
    if (text)
        wanted += n / 2;
    if (wanted * 2 + 2 > 0xFFFFFFFFull)
        return pyx::eOutOfMemory;
    void* block = nullptr;
    const uint32_t bytes = static_cast<uint32_t>(wanted * 2 + 2);
    const pyx::result_t code =
        text ? brenn::HeapRealloc(&block, text, bytes) : brenn::HeapAlloc(&block, bytes);
    if (PYX_FAILED(code))
        return code;
    if (!block)
        return pyx::eOutOfMemory;
    text = static_cast<char16_t*>(block);
    if (capacity == 0)
        text[length] = u'\0';
    capacity = static_cast<uint32_t>(wanted);
    return pyx::sOK;
}

pyx::result_t cStringObj::Assign(const cStringObj& other) noexcept
{
    if (&other == this)
        return pyx::sOK;
    if (other.length == 0 || !other.text) {
        length = 0;
        if (text)
            text[0] = u'\0';
        return pyx::sOK;
    }
    if (PYX_FAILED(Reserve(other.length)))
        return pyx::eOutOfMemory;
    std::memcpy(text, other.text, other.length * sizeof(char16_t));
    length = other.length;
    text[length] = u'\0';
    return pyx::sOK;
}

pyx::result_t cStringObj::AssignText(const void* source, uint32_t codePage) noexcept
{
    if (!source) {
        length = 0;
        if (text)
            text[0] = u'\0';
        return pyx::sOK;
    }
    brenn::ConvertTextRoutine convert = nullptr;
    const pyx::result_t code = brenn::GetConvertText(convert);
    if (PYX_FAILED(code))
        return code;
    return convert(this, 0, 0xFFFF, source, 0, codePage);
}

void cStringObj::Free() noexcept
{
    if (!BrennRoot)
        return;
    brenn::HeapFree(text);
    text = nullptr;
    length = 0;
    capacity = 0;
}

// --- cVector -------------------------------------------------------------------------------

template <class T, class Factory> pyx::result_t cVector<T, Factory>::Reserve(uint32_t n) noexcept
{
    return brenn::ReserveElements(*this, n);
}

template <class T, class Factory> pyx::result_t cVector<T, Factory>::Resize(uint32_t n) noexcept
{
    const pyx::result_t code = Reserve(n);
    if (PYX_FAILED(code))
        return code;
    const uint32_t count = this->Count();
    for (uint32_t i = n; i < count; ++i)
        brenn::ReleaseElement(this->buffer[i]);
    if (n > count)
        std::memset(static_cast<void*>(this->buffer + count), 0, (n - count) * sizeof(T));
    this->used = static_cast<uint32_t>(n * sizeof(T));
    return pyx::sOK;
}

template <class T, class Factory> void cVector<T, Factory>::Release() noexcept
{
    if (!BrennRoot)
        return;
    const uint32_t count = this->Count();
    for (uint32_t i = 0; i < count; ++i)
        brenn::ReleaseElement(this->buffer[i]);
    brenn::HeapFree(this->buffer);
    this->buffer = nullptr;
    this->used = 0;
    this->reserved = 0;
}

template class cVector<cStringObj, cCtrFactory<cStringObj>>;
template class cVector<cSerializable*, cCtrFactory<cSerializable*>>;

// --- record types ----------------------------------------------------------------------------

uint32_t cSerializable::GetTypeId() const noexcept
{
    return eIID;
}

bool cSerializable::IsBasedOn(uint32_t typeId) const noexcept
{
    return typeId == eIID;
}

pyx::result_t cSerializable::CopyFrom(const cSerializable*, bool, bool) noexcept
{
    return pyx::eInvalidType;
}

pyx::result_t cSerializable::CopyTo(cSerializable* target, bool reportMismatch) const noexcept
{
    if (GetTypeId() == eIID || !target)
        return pyx::eInvalidType;
    return target->CopyFrom(this, reportMismatch, false);
}

uint32_t cSerializable::GetSize() const noexcept
{
    return sizeof(cSerializable);
}

pyx::result_t cSerializable::Reserved5() noexcept
{
    return pyx::sOK;
}
void cSerializable::Reserved6() noexcept {}
void cSerializable::Reserved8() noexcept {}
void cSerializable::Reserved9() noexcept {}
pyx::result_t cSerializable::Reserved10() noexcept
{
    return pyx::sOK;
}
pyx::result_t cSerializable::Reserved11() noexcept
{
    return pyx::sOK;
}

void cSerializable::ResetToDefaults() noexcept
{
    if (!BrennRoot)
        return;
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    if (PYX_FAILED(
            static_cast<brenn::IRoot*>(BrennRoot)->FindDescriptor(&descriptor, GetTypeId())) ||
        !descriptor || !descriptor->helper)
        return;
    const uint32_t header = m_header;
    descriptor->helper->Destroy(this);
    try {
        descriptor->helper->Construct(this, nullptr);
    } catch (...) {
        // A default record allocates nothing; Construct without a source
        // does not fail.
    }
    m_header = header;
}

namespace {

// The mismatch answer of the records' CopyFrom.
pyx::result_t Mismatch(bool reportMismatch) noexcept
{
    return reportMismatch ? static_cast<pyx::result_t>(0x800000C0u) : pyx::eInvalidType;
}

} // namespace

cSerializableHelper::cSerializableHelper(const cSerializableHelper& other)
    : cSerializable(other), cSerializablePtrVector()
{
    if (PYX_FAILED(CopyFrom(&other, false, false)))
        throw std::bad_alloc();
}

cSerializableHelper& cSerializableHelper::operator=(const cSerializableHelper& other)
{
    if (PYX_FAILED(CopyFrom(&other, false, false)))
        throw std::bad_alloc();
    return *this;
}

cSerializableHelper::~cSerializableHelper()
{
    // The elements belong to whoever created them.
    brenn::HeapFree(buffer);
}

bool cSerializableHelper::IsBasedOn(uint32_t typeId) const noexcept
{
    return typeId == eIID || typeId == cSerializable::eIID;
}

pyx::result_t cSerializableHelper::CopyFrom(const cSerializable* source, bool reportMismatch,
                                            bool checkOnly) noexcept
{
    if (!source || !source->IsBasedOn(eIID))
        return Mismatch(reportMismatch);
    if (checkOnly)
        return pyx::sOK;
    const auto& other = static_cast<const cSerializableHelper&>(*source);
    if (&other == this)
        return pyx::sOK;
    const uint32_t count = other.Count();
    const pyx::result_t code = Resize(count);
    if (PYX_FAILED(code))
        return code;
    if (count)
        std::memcpy(buffer, other.buffer, count * sizeof(cSerializable*));
    return pyx::sOK;
}

cObjectPathMask::cObjectPathMask(const cObjectPathMask& other) : cSerializable(other)
{
    if (PYX_FAILED(CopyMembers(other))) {
        Mask.Free();
        throw std::bad_alloc();
    }
}

cObjectPathMask& cObjectPathMask::operator=(const cObjectPathMask& other)
{
    if (PYX_FAILED(CopyMembers(other)))
        throw std::bad_alloc();
    return *this;
}

bool cObjectPathMask::IsBasedOn(uint32_t typeId) const noexcept
{
    return typeId == eIID || typeId == cSerializable::eIID;
}

pyx::result_t cObjectPathMask::CopyMembers(const cObjectPathMask& other) noexcept
{
    const pyx::result_t code = Mask.Assign(other.Mask);
    if (PYX_FAILED(code))
        return code;
    Recurse = other.Recurse;
    return pyx::sOK;
}

pyx::result_t cObjectPathMask::CopyFrom(const cSerializable* source, bool reportMismatch,
                                        bool checkOnly) noexcept
{
    if (!source || !source->IsBasedOn(eIID))
        return Mismatch(reportMismatch);
    if (checkOnly)
        return pyx::sOK;
    return CopyMembers(static_cast<const cObjectPathMask&>(*source));
}

cDetectExclude::cDetectExclude(const cDetectExclude& other) : cSerializable(other)
{
    if (PYX_FAILED(CopyFrom(&other, false, false))) {
        // The embedded masks free themselves as members.
        Description.Free();
        VerdictMask.Free();
        TaskList.Release();
        throw std::bad_alloc();
    }
}

cDetectExclude& cDetectExclude::operator=(const cDetectExclude& other)
{
    if (PYX_FAILED(CopyFrom(&other, false, false)))
        throw std::bad_alloc();
    return *this;
}

cDetectExclude::~cDetectExclude()
{
    Description.Free();
    VerdictMask.Free();
    TaskList.Release();
}

bool cDetectExclude::IsBasedOn(uint32_t typeId) const noexcept
{
    return typeId == eIID || typeId == cSerializable::eIID;
}

pyx::result_t cDetectExclude::CopyFrom(const cSerializable* source, bool reportMismatch,
                                       bool checkOnly) noexcept
{
    if (!source || !source->IsBasedOn(eIID))
        return Mismatch(reportMismatch);
    if (checkOnly)
        return pyx::sOK;
    const auto& other = static_cast<const cDetectExclude&>(*source);
    Enable = other.Enable;
    Triggers = other.Triggers;
    pyx::result_t code = Description.Assign(other.Description);
    if (PYX_SUCCEEDED(code))
        code = Object.CopyMembers(other.Object);
    if (PYX_SUCCEEDED(code))
        code = VerdictMask.Assign(other.VerdictMask);
    if (PYX_SUCCEEDED(code))
        code = VerdictPath.CopyMembers(other.VerdictPath);
    if (PYX_SUCCEEDED(code))
        code = brenn::CopyStrings(TaskList, other.TaskList);
    return code;
}

// --- descriptors -----------------------------------------------------------------------------

namespace brenn {

namespace {

// The routines through which the core reaches a Brenn vector.
struct VectorRoutines
{
    void* (*elementAddress)(void* vector, uint32_t index);
    uint32_t (*elementCount)(const void* vector);
    pyx::result_t (*resize)(void* vector, uint32_t count);
    pyx::result_t (*reserve)(void* vector, uint32_t count);
};

template <class V> const VectorRoutines* RoutinesOf() noexcept
{
    static const VectorRoutines routines = {
        [](void* vector, uint32_t index) -> void* { return &static_cast<V*>(vector)->At(index); },
        [](const void* vector) { return static_cast<const V*>(vector)->Count(); },
        [](void* vector, uint32_t count) { return static_cast<V*>(vector)->Resize(count); },
        [](void* vector, uint32_t count) { return static_cast<V*>(vector)->Reserve(count); },
    };
    return &routines;
}

// The offset of base B within D.
template <class D, class B> uint32_t BaseOffset() noexcept
{
    alignas(D) static unsigned char storage[sizeof(D)];
    D* object = reinterpret_cast<D*>(storage);
    return static_cast<uint32_t>(reinterpret_cast<unsigned char*>(static_cast<B*>(object)) -
                                 storage);
}

constexpr uint32_t kBrennField = 0x20000000u;
constexpr pyx::SerObjFieldRecord kEnd = {0,       nullptr, pyx::kSerFieldTableEnd, 0, 0, nullptr, 0,
                                         nullptr, 0};

struct Tables
{
    pyx::SerObjFieldRecord pathMask[3];
    pyx::SerObjFieldRecord detectExclude[9];
    pyx::SerObjFieldRecord helper[2];
    pyx::SerObjDescriptorEntry entries[3];
    DescriptorList list[3];

    Tables()
        : pathMask{{0x38, "Mask", kBrennField, pyx::SerMemberOffset(&cObjectPathMask::Mask),
                    sizeof(cStringObj), nullptr, 0, nullptr, 0},
                   {0x6, "Recurse", kBrennField, pyx::SerMemberOffset(&cObjectPathMask::Recurse),
                    sizeof(uint32_t), nullptr, 0, nullptr, 0},
                   kEnd},
          detectExclude{
              {0x6, "Enable", kBrennField, pyx::SerMemberOffset(&cDetectExclude::Enable),
               sizeof(uint32_t), nullptr, 0, nullptr, 0},
              {0x4, "Triggers", kBrennField, pyx::SerMemberOffset(&cDetectExclude::Triggers),
               sizeof(uint32_t), nullptr, 0, nullptr, 0},
              {0x38, "Description", kBrennField, pyx::SerMemberOffset(&cDetectExclude::Description),
               sizeof(cStringObj), nullptr, 0, nullptr, 0},
              {cObjectPathMask::eIID, "Object", kBrennField,
               pyx::SerMemberOffset(&cDetectExclude::Object), sizeof(cObjectPathMask), nullptr, 0,
               nullptr, 0},
              {0x38, "VerdictMask", kBrennField, pyx::SerMemberOffset(&cDetectExclude::VerdictMask),
               sizeof(cStringObj), nullptr, 0, nullptr, 0},
              {cObjectPathMask::eIID, "VerdictPath", kBrennField,
               pyx::SerMemberOffset(&cDetectExclude::VerdictPath), sizeof(cObjectPathMask), nullptr,
               0, nullptr, 0},
              {0x38, "TaskList", 0x20, pyx::SerMemberOffset(&cDetectExclude::TaskList),
               sizeof(cStringVector), nullptr, 0, RoutinesOf<cStringVector>(), 0},
              kEnd},
          helper{{cSerializable::eIID, "", 0xB0,
                  BaseOffset<cSerializableHelper, cSerializablePtrVector>(), 0, nullptr, 0,
                  RoutinesOf<cSerializablePtrVector>(), 0},
                 kEnd},
          entries{{cSerializableHelper::eIID, nullptr, sizeof(cSerializableHelper), helper,
                   BrennSerObjDescriptorImpl<cSerializableHelper>::Instance()},
                  {cDetectExclude::eIID, nullptr, sizeof(cDetectExclude), detectExclude,
                   BrennSerObjDescriptorImpl<cDetectExclude>::Instance()},
                  {cObjectPathMask::eIID, nullptr, sizeof(cObjectPathMask), pathMask,
                   BrennSerObjDescriptorImpl<cObjectPathMask>::Instance()}},
          list{{&entries[0], &list[1]}, {&entries[1], &list[2]}, {&entries[2], nullptr}}
    {
    }
};

const Tables& GetTables() noexcept
{
    static const Tables tables;
    return tables;
}

// Registration with the core runs once per process, and again only if an
// earlier import found no core.
std::mutex g_registrationMutex;
bool g_registered = false;

void RegisterDescriptors(IRoot* root) noexcept
{
    std::lock_guard<std::mutex> lock(g_registrationMutex);
    if (g_registered)
        return;
    for (const DescriptorList* item = RecordDescriptors(); item; item = item->next)
        root->RegisterDescriptor(item->entry);
    g_registered = true;
}

bool IsSeparator(char16_t c) noexcept
{
    return c == u'\\' || c == u'/';
}

// Sorts the records of `helper` into `exclusions`.
void Convert(const cSerializableHelper& helper, Exclusions& exclusions)
{
    Exclusions sorted;
    const uint32_t count = helper.Count();
    for (uint32_t i = 0; i < count; ++i) {
        const cSerializable* element = helper.At(i);
        if (!element || !element->IsBasedOn(cDetectExclude::eIID))
            continue;
        const auto& record = static_cast<const cDetectExclude&>(*element);
        // A disabled record is no active exclusion of the old product.
        if (record.Enable == 0)
            continue;
        const cStringObj& mask = record.Object.Mask;
        if (mask.length == 0 || !mask.text)
            continue;
        pyx::string16_t text(mask.text, mask.length);
        if (IsSeparator(text[text.size() - 1])) {
            ExclusionPath path;
            path.isRecursive = record.Object.Recurse != 0;
            path.path = std::move(text);
            sorted.paths.push_back(std::move(path));
        } else {
            sorted.masks.push_back(std::move(text));
        }
    }
    exclusions.paths.swap(sorted.paths);
    exclusions.masks.swap(sorted.masks);
}

} // namespace

const DescriptorList* RecordDescriptors() noexcept
{
    return GetTables().list;
}

pyx::result_t MapResult(pyx::result_t code) noexcept
{
    switch (static_cast<uint32_t>(code)) {
    case 0x80000045u:
        return pyx::eAccessDenied;
    case 0x8000004Au:
    case 0x800000C0u:
        return pyx::eNotMatched;
    case 0x8000004Cu:
    case 0x800000C5u:
        return pyx::eFileNotFound;
    default:
        return PYX_SUCCEEDED(code) ? pyx::sOK : pyx::eUnexpected;
    }
}

pyx::result_t ReadExclusions(const pyx::string16_t& path, Exclusions& exclusions) noexcept
{
    RootObject* root = BrennRoot;
    if (!root)
        return MapResult(pyx::eNotInitialized);
    IRoot* core = root;
    RegisterDescriptors(core);

    cSerializableHelper helper;
    IoObject* io = nullptr;
    pyx::result_t code = static_cast<IRootSystem*>(root)->CreateObject(&io, 13, 7, 0);
    if (PYX_SUCCEEDED(code) && io) {
        IIoSystem* ioSystem = io;
        cStringObj name;
        // The core's conversion wants a zero-terminated text.
        pyx::string16_t terminated(path);
        code = name.AssignText(terminated.c_str(), kCodePageUtf16);
        if (PYX_SUCCEEDED(code))
            code = ioSystem->SetTextProperty(nullptr, kNameProperty, name.text ? name.text : u"",
                                             name.length * 2, kCodePageUtf16);
        if (PYX_SUCCEEDED(code))
            code = ioSystem->CreateDone();
        if (PYX_SUCCEEDED(code)) {
            cSerializable* target = &helper;
            code = core->ReadObject(&target, io, 0, cSerializableHelper::eIID);
            if (PYX_SUCCEEDED(code))
                code = pyx::sOK;
        }
        if (PYX_SUCCEEDED(code)) {
            try {
                Convert(helper, exclusions);
            } catch (...) {
                code = pyx::detail::ResultFromCurrentException();
                name.Free();
                ioSystem->Close();
                return code;
            }
        }
        name.Free();
        ioSystem->Close();
    } else if (PYX_SUCCEEDED(code)) {
        code = pyx::eUnexpected;
    }
    // The helper's destructor returns its pointer buffer to the heap.
    return MapResult(code);
}

} // namespace brenn
