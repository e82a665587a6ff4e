// The console's parameter trees (VDPAR): values of twelve types and the
// insertion-ordered containers of named values that hold policies, tasks
// and host context.
//
// Every object is counted (VDSTD::VDBaseQI) and created with count 1.
// Operations that fail raise console errors (VDERR::Error*). Names are UTF-16
// and compared exactly.
#pragma once

#include <console/vderr.h>
#include <console/vdstd.h>

#include <cstdint>

namespace VDPAR {

class Params;

class VD_API Value : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPAR::Value";

    enum Type : int
    {
        EMPTY_T = 0,
        STRING_T = 1,
        BOOL_T = 2,
        INT_T = 3,
        LONG_T = 4,
        DATE_TIME_T = 5, // signed 32-bit seconds since 1970-01-01 UTC
        DATE_T = 6,      // a narrow text
        BINARY_T = 7,    // a block of bytes
        FLOAT_T = 8,
        DOUBLE_T = 9,
        PARAMS_T = 10, // a nested container (or none)
        ARRAY_T = 11,  // elements indexed from 0, size fixed once set
    };

    virtual int GetType() const = 0;
    // A deep copy: nested containers and array elements are copied too.
    virtual Value* Clone() const = 0;

    // Typed access. A get or set on a value of another type raises
    // VDERR::kTypeMismatch.

    // Null when the value holds no text (not the same as the empty text).
    virtual const char16_t* GetString() const = 0;
    // Null clears the text.
    virtual void SetString(const char16_t* text) = 0;
    virtual bool GetBool() const = 0;
    virtual void SetBool(bool value) = 0;
    virtual int32_t GetInt() const = 0;
    virtual void SetInt(int32_t value) = 0;
    virtual int64_t GetLong() const = 0;
    virtual void SetLong(int64_t value) = 0;
    virtual int32_t GetDateTime() const = 0;
    virtual void SetDateTime(int32_t seconds) = 0;
    // Null when the date holds no text.
    virtual const char* GetDate() const = 0;
    virtual void SetDate(const char* text) = 0;
    // The blob's bytes (null when empty) and their count.
    virtual const unsigned char* GetBlob(uint32_t* size) const = 0;
    virtual void SetBlob(const void* data, uint32_t size) = 0;
    virtual float GetFloat() const = 0;
    virtual void SetFloat(float value) = 0;
    virtual double GetDouble() const = 0;
    virtual void SetDouble(double value) = 0;
    // The nested container with one more reference for the caller, or null.
    virtual Params* GetParams() const = 0;
    // Holds a reference of its own; null leaves no container.
    virtual void SetParams(Params* params) = 0;

    // Arrays. The size is set once; setting another size afterwards raises
    // VDERR::kArraySizeFixed (the same size again is accepted). Indices at
    // or beyond the size raise VDERR::kIndexOutOfRange. Elements never set
    // read as empty values (type 0).
    virtual void SetSize(uint32_t size) = 0;
    virtual uint32_t GetSize() const = 0;
    // Holds a reference of its own to `value` (null stores an empty value).
    virtual void SetAt(uint32_t index, Value* value) = 0;
    // The element with one more reference for the caller.
    virtual Value* GetAt(uint32_t index) const = 0;

    // True when both have the same type and equal contents: texts and bytes
    // exactly, floats and doubles by bit pattern, containers as Params::Compare
    // does, arrays element by element.
    virtual bool Equals(const Value* other) const = 0;

protected:
    ~Value() = default;
};

class VD_API Params : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPAR::Params";

    // Adds a new name at the end; a name already present raises
    // VDERR::kEntryExists. The container takes a reference of its own.
    virtual void AddValue(const char16_t* name, Value* value) = 0;
    // Replaces the value of an existing name in its place, or appends.
    virtual void SetValue(const char16_t* name, Value* value) = 0;
    // False when the name is absent.
    virtual bool DeleteValue(const char16_t* name) = 0;
    // The value with one more reference for the caller; an absent name raises
    // VDERR::kValueNotFound with the name as parameter.
    virtual Value* GetValue(const char16_t* name) const = 0;
    // Never raises: false (and *out null) when absent, else *out holds the
    // value with one more reference.
    virtual bool TryGetValue(const char16_t* name, Value** out) const = 0;
    virtual bool HasValue(const char16_t* name) const = 0;
    virtual uint32_t GetCount() const = 0;
    // The names in container order into `names` (freed with
    // VDSTD_FreeArrayWSTR).
    virtual void GetNames(VDSTD::AKWSTRARR* names) const = 0;
    // A deep copy.
    virtual Params* Clone() const = 0;
    // Replaces the whole content with a deep copy of `source`'s.
    virtual void CopyFrom(const Params* source) = 0;
    // 0 when both hold the same names with equal values, whatever their
    // order; otherwise nonzero.
    virtual int Compare(const Params* other) const = 0;
    virtual void Clear() = 0;

protected:
    ~Params() = default;
};

// Creates values of each type, in type-code order (0 to 11). Each gives a
// new value with count 1 holding the zero of its type (a string without
// text, a params value without a container, an array without size).
class VD_API ValuesFactory : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPAR::ValuesFactory";

    virtual Value* CreateEmpty() = 0;
    virtual Value* CreateString(const char16_t* text) = 0;
    virtual Value* CreateBool(bool value) = 0;
    virtual Value* CreateInt(int32_t value) = 0;
    virtual Value* CreateLong(int64_t value) = 0;
    virtual Value* CreateDateTime(int32_t seconds) = 0;
    virtual Value* CreateDate(const char* text) = 0;
    virtual Value* CreateBlob(const void* data, uint32_t size) = 0;
    virtual Value* CreateFloat(float value) = 0;
    virtual Value* CreateDouble(double value) = 0;
    virtual Value* CreateParamsValue(Params* params) = 0;
    virtual Value* CreateArray(uint32_t size) = 0;

protected:
    ~ValuesFactory() = default;
};

// A params value over `params` (which it references; null for none).
VD_API Value* CreateValue(Params* params);
VD_API Value* CreateValue(const char16_t* text);
VD_API Value* CreateValue(bool value);
VD_API Value* CreateValue(int32_t value);
VD_API Value* CreateValue(int64_t value);

// The throwing getter: the value of `name`, counted; absent raises
// VDERR::kValueNotFound with the name as parameter, a null container
// VDERR::kInvalidArgument.
VD_API Value* GetValue(const Params* params, const char16_t* name);

// Typed views: a view checks the value's type once (VDERR::kTypeMismatch
// otherwise) and keeps its own reference.
class VD_API ArrayValue
{
public:
    explicit ArrayValue(Value* value);
    uint32_t GetSize() const { return m_value->GetSize(); }
    void SetSize(uint32_t size) { m_value->SetSize(size); }
    VDSTD::CAutoPtr<Value> GetAt(uint32_t index) const
    {
        return VDSTD::CAutoPtr<Value>(m_value->GetAt(index));
    }
    void SetAt(uint32_t index, Value* value) { m_value->SetAt(index, value); }
    Value* value() const { return m_value.get(); }

private:
    VDSTD::CAutoPtr<Value> m_value;
};

class VD_API ParamsValue
{
public:
    explicit ParamsValue(Value* value);
    VDSTD::CAutoPtr<Params> GetParams() const
    {
        return VDSTD::CAutoPtr<Params>(m_value->GetParams());
    }
    void SetParams(Params* params) { m_value->SetParams(params); }
    Value* value() const { return m_value.get(); }

private:
    VDSTD::CAutoPtr<Value> m_value;
};

} // namespace VDPAR

// A new empty container with count 1.
VD_API VDPAR::Params* VDPAR_CreateParams();
// A new values factory with count 1.
VD_API VDPAR::ValuesFactory* VDPAR_CreateValuesFactory();
