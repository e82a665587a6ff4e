/*
 * Records storage serialization errors as a chain of reference-counted reports, oldest first.
 * AppendStorageSerializerError creates a report, fills it through Init, and either makes it the
 * head or walks GetNext to the last report and links it there. The caller's head pointer owns the
 * first report and each report owns the next, so releasing the head lets the chain go.
 */
#include <pyx/serialization_errors.h>

#include <pyx/istorage.h>
#include <pyx/object.h>
#include <pyx/results_text.h>

#include <cstring>

namespace pyx {

namespace {

class StorageSerializerError : public ObjectRootEx<StandardServiceStrategy>,
                               public IErrorInfo,
                               public IStorageSerializerError
{
public:
    using Interfaces = InterfaceList<IErrorInfo, IStorageSerializerError>;

    explicit StorageSerializerError(IServiceLocator* locator) : ObjectRootEx(locator) {}

    void Init(result_t result, IStorage* node, const SerObjDescriptorEntry* descriptor,
              const SerObjFieldRecord* field, int32_t index)
    {
        m_result = result;
        m_node = node;
        m_info.index = index;
        if (descriptor) {
            m_info.descriptor = *descriptor;
            if (descriptor->name)
                m_info.structureName = descriptor->name;
        }
        if (field) {
            m_info.field = *field;
            if (field->name)
                m_info.fieldName = field->name;
            // Flags of 0x0FFF still count as plain, 0x1000 and above do not. Without a field
            // record the default stays.
            m_info.isPlainField = field->flags < 0x1000u;
        }
    }

    // Takes one reference of the caller's.
    void SetNext(IStorageSerializerError* next) noexcept { m_next.Attach(next); }

    result_t GetResult(result_t* result) override
    {
        *result = m_result;
        return sOK;
    }

    // Rewords three codes for serialization: 0x80010102 would otherwise read "File not found",
    // though here a value is missing.
    result_t GetDescription(string16_t* description) override
    {
        switch (static_cast<uint32_t>(m_result)) {
        case 0x8000005Du:
            *description = u"Invalid type of the value";
            break;
        case 0x80010102u:
            *description = u"Value not found";
            break;
        case 0x80010103u:
            *description = u"Node not found";
            break;
        default:
            *description = GetResultCodeName(m_result);
            break;
        }
        return sOK;
    }

    // A report without a node gives null and still sOK, so callers must check the pointer. A
    // non-null one is theirs to release.
    result_t GetStorage(IStorage** storage) override
    {
        *storage = m_node.get();
        if (*storage)
            (*storage)->AddRef();
        return sOK;
    }

    result_t GetErrorInfo(StorageSerializerErrorInfo* info) override
    {
        *info = m_info;
        return sOK;
    }

    // The end of the chain is sFalse with a null pointer. That is a success code, so loops must
    // compare with sOK, as the append loop does.
    result_t GetNext(IStorageSerializerError** next) override
    {
        if (!next)
            return eInvalidArgument;
        *next = m_next.get();
        if (!*next)
            return sFalse;
        (*next)->AddRef();
        return sOK;
    }

private:
    result_t m_result = sOK;
    objptr_t<IStorage> m_node;
    StorageSerializerErrorInfo m_info;
    objptr_t<IStorageSerializerError> m_next;
};

using ErrorObject = Object<StorageSerializerError, LocatorObjectFactory>;

} // namespace

// Each path returns sOK: failing to record an error must not replace the error being reported.
result_t AppendStorageSerializerError(IObject** head, IServiceLocator* locator, result_t result,
                                      IStorage* node, const SerObjDescriptorEntry* descriptor,
                                      const SerObjFieldRecord* field, int32_t index) noexcept
{
    if (!head)
        return sOK;
    // The one reference held here must be released on failure or handed to the head or the last
    // report.
    ErrorObject* report = nullptr;
    if (PYX_FAILED(ErrorObject::CreateObject(locator, &report)))
        return sOK;
    try {
        report->Init(result, node, descriptor, field, index);
    } catch (...) {
        report->Release();
        return sOK;
    }
    if (!*head) {
        *head = static_cast<IErrorInfo*>(report);
        return sOK;
    }
    objptr_t<IStorageSerializerError> last;
    if (PYX_FAILED((*head)->QueryInterface(IStorageSerializerError::IID, last.Ref()))) {
        report->Release();
        return sOK;
    }
    // With A linked to B, the second GetNext gives sFalse and B stays in last.
    for (;;) {
        objptr_t<IStorageSerializerError> next;
        if (last->GetNext(next.Ref()) != sOK)
            break;
        last = std::move(next);
    }
    // Every report of a chain is one of ours.
    static_cast<StorageSerializerError*>(last.get())
        ->SetNext(static_cast<IStorageSerializerError*>(report));
    return sOK;
}

} // namespace pyx
