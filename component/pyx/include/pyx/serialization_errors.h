// Error reports of the storage serializer: when a caller of
// IStorageSerializer2 passes an errors argument, every field that fails
// while a structure is written or read leaves one report, and the reports of
// one call form a chain. Because each structure level reports the field that
// failed in it and the failure travels outwards, the head is the innermost
// failing field and each following report names the field that contained
// the previous one.
//
// Reports are immutable once created; the chain is owned by its head
// (releasing a report releases its next one).
#pragma once

#include <pyx/descriptor.h>
#include <pyx/iobject.h>
#include <pyx/string.h>

#include <cstdint>

namespace pyx {

class IServiceLocator;
class IStorage;

class IErrorInfo : public IObject
{
public:
    static constexpr iid_t IID = 0x04850B50u;

    // Both answer 0; the out arguments are not checked.
    virtual result_t GetResult(result_t* result) = 0;
    virtual result_t GetDescription(string16_t* description) = 0;

protected:
    ~IErrorInfo() = default;
};

// The information of one report.
struct StorageSerializerErrorInfo
{
    // The descriptor entry's name (empty when it has none).
    types::string8_t structureName;
    // The field record's name (empty for a nameless record).
    types::string8_t fieldName;
    // The field's flags have no bit above the low twelve.
    bool isPlainField = false;
    // The vector position of the failing context; -1 outside vectors.
    int32_t index = -1;
    // Copies of the entry and the record as they were at the failure.
    SerObjDescriptorEntry descriptor{};
    SerObjFieldRecord field{};
};

class IStorageSerializerError : public IObject
{
public:
    static constexpr iid_t IID = 0xFEC74DE4u;

    // The node in which the field failed, with one reference added (null
    // when none was known). Answers 0.
    virtual result_t GetStorage(IStorage** storage) = 0;
    // Copies the report's information into `info`. Answers 0.
    virtual result_t GetErrorInfo(StorageSerializerErrorInfo* info) = 0;
    // 0 and the next report with one reference; 1 and null for the last
    // report; 0x80000046 for a null out pointer.
    virtual result_t GetNext(IStorageSerializerError** next) = 0;

protected:
    ~IStorageSerializerError() = default;
};

// Builds one report and appends it to the chain whose head is *head (the
// IErrorInfo interface of the first report, owned by the chain's owner); an
// empty chain takes it as its head. Nothing happens when `head` is null.
// The report takes its services from `locator`. Answers 0 in every case: a
// report that cannot be built is left out.
result_t AppendStorageSerializerError(IObject** head, IServiceLocator* locator, result_t result,
                                      IStorage* node, const SerObjDescriptorEntry* descriptor,
                                      const SerObjFieldRecord* field, int32_t index) noexcept;

} // namespace pyx
