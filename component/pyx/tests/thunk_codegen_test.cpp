// g++ 12 at -O3 miscompiles a call through a second interface base that it
// speculatively devirtualises to the non-virtual thunk of the override: with
// IPA-CP cloning (-fipa-cp-clone, on at -O3 only) the inlined clone takes the
// constant interface id for the out pointer and stores the null answer to
// that address. The shape below is the object model's (two interface bases,
// the override in a final wrapper) reduced to what triggers the fault; it
// holds no undefined behaviour. The build turns IPA-CP cloning off for g++
// (cmake/VzmBuild.cmake), and this file is compiled at -O3 in every
// configuration so that the test keeps guarding the workaround.
#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct IBase
{
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual int32_t QueryInterface(uint32_t iid, void** out) = 0;

protected:
    ~IBase() = default;
};

struct IFirst : IBase
{
    virtual int32_t First() = 0;

protected:
    ~IFirst() = default;
};

struct ISecond : IBase
{
    virtual int32_t Second() = 0;

protected:
    ~ISecond() = default;
};

struct Implementation : IFirst, ISecond
{
    int32_t First() override { return 1; }
    int32_t Second() override { return 2; }
};

template <class T> struct Wrapper final : T
{
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    int32_t QueryInterface(uint32_t iid, void** out) override
    {
        void* found = nullptr;
        if (iid == 1)
            found = static_cast<IFirst*>(this);
        else if (iid == 2)
            found = static_cast<ISecond*>(this);
        *out = found;
        if (!found)
            return -1;
        AddRef();
        return 0;
    }
    uint32_t refs = 1;
};

using Object = Wrapper<Implementation>;

struct Holder
{
    Object* object;
    ISecond* second() { return object; }
};

__attribute__((noinline)) Object* MakeObject(Object& storage)
{
    return &storage;
}

// The call the compiler got wrong: a constant id through the second base.
__attribute__((noinline)) int32_t AskUnknown(Holder& holder, void** out)
{
    return holder.second()->QueryInterface(0x12345678u, out);
}

TEST(ThunkCodegenTest, CallThroughSecondBaseWritesTheOutPointer)
{
    Object storage;
    Holder holder{MakeObject(storage)};
    void* out = &storage;
    EXPECT_EQ(-1, AskUnknown(holder, &out));
    EXPECT_EQ(nullptr, out);

    EXPECT_EQ(0, holder.second()->QueryInterface(2, &out));
    EXPECT_EQ(static_cast<void*>(static_cast<ISecond*>(&storage)), out);
    EXPECT_EQ(2u, storage.refs);
}

} // namespace
