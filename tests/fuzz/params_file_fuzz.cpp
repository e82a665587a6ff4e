// libFuzzer target: the parameter-tree reader. Any input either gives a tree
// that writes back to text the reader takes again and that compares equal,
// or raises the console's syntax error; nothing else may happen.
//
// Built and run with the other targets by scripts/fuzz.sh.
#include <console/params_file.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VDPAR::Params* read = nullptr;
    try {
        read = VDPAR::ReadParamsText(text);
    } catch (VDERR::Error* error) {
        if (!error || error->GetCode() != VDERR::kParamsFileSyntax)
            std::abort();
        error->Release();
        return 0;
    }
    VDSTD::CAutoPtr<VDPAR::Params> tree(read);
    const std::string written = VDPAR::WriteParamsText(tree.get());
    VDSTD::CAutoPtr<VDPAR::Params> again(VDPAR::ReadParamsText(written));
    if (tree->Compare(again.get()) != 0 || VDPAR::WriteParamsText(again.get()) != written)
        std::abort();
    return 0;
}
