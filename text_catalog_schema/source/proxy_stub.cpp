// The proxies and stubs of the dictionary (ITextCatalog) and of the
// dictionary provider (ITextCatalogProvider), and the module's proxy/stub
// map. The provider's construction interface has none: it is called only
// inside the process.
//
// Each method is declared once, as the tuple of its result and its
// parameters with their directions and kinds; the proxy sends the call
// under {interface id, method index} and the stub serves the same index by
// the same declaration.
#include "proxy_stub.h"

#include <text_catalog/itext_catalog.h>
#include <text_catalog/itext_catalog_provider.h>

#include <pyx/remoting.h>
#include <pyx/schema_frame.h>

#include <cstdint>

namespace vzm {
namespace {

using namespace pyx::remoting::tags;
using pyx::remoting::CallProxyMethodAt;
using pyx::remoting::InvokeStubMethod;
using pyx::remoting::MethodDecl;
using pyx::remoting::StubOf;
using text_list_t = pyx::types::vector_t<pyx::string16_t>;

using InText = In<Scalar<const pyx::string16_t&>>;
using InOutText = InOut<Scalar<pyx::string16_t&>>;
using InTextList = In<Scalar<const text_list_t&>>;
using InOutDictionary = InOut<Object<ITextCatalog*>>;
using OutDictionary = Out<Object<ITextCatalog**>>;

} // namespace

namespace ITextCatalog_PSDeclarations {

using GetString_Decl = MethodDecl<InText, InOutText>;
using GetStringWithNamedParams_Decl =
    MethodDecl<InText, InOutText, InTextList, InTextList, InOutDictionary>;

class ITextCatalog_Proxy : public ITextCatalog
{
public:
    pyx::result_t GetString(const pyx::string16_t& key, pyx::string16_t& value) override
    {
        return CallProxyMethodAt<GetString_Decl>(this, 0, key, value);
    }
    pyx::result_t GetStringWithNamedParams(const pyx::string16_t& key, pyx::string16_t& result,
                                           const text_list_t& names, const text_list_t& values,
                                           ITextCatalog* dictionary) override
    {
        return CallProxyMethodAt<GetStringWithNamedParams_Decl>(this, 1, key, result, names, values,
                                                                dictionary);
    }
};

using ITextCatalog_Stub = StubOf<
    ITextCatalog, &InvokeStubMethod<GetString_Decl, &ITextCatalog::GetString>,
    &InvokeStubMethod<GetStringWithNamedParams_Decl, &ITextCatalog::GetStringWithNamedParams>>;

} // namespace ITextCatalog_PSDeclarations

namespace ITextCatalogProvider_PSDeclarations {

using SetDictionariesPath_Decl = MethodDecl<InText>;
using GetDictionary_Decl = MethodDecl<InText, InText, OutDictionary>;
// GetDictionaryFromFile and GetDefaultDictionary share this form.
using TextToDictionary_Decl = MethodDecl<InText, OutDictionary>;

class ITextCatalogProvider_Proxy : public ITextCatalogProvider
{
public:
    pyx::result_t SetDictionariesPath(const pyx::string16_t& folder) override
    {
        return CallProxyMethodAt<SetDictionariesPath_Decl>(this, 0, folder);
    }
    pyx::result_t GetDictionary(const pyx::string16_t& dictionaryId,
                                const pyx::string16_t& language, ITextCatalog** dictionary) override
    {
        return CallProxyMethodAt<GetDictionary_Decl>(this, 1, dictionaryId, language, dictionary);
    }
    pyx::result_t GetDictionaryFromFile(const pyx::string16_t& filePath,
                                        ITextCatalog** dictionary) override
    {
        return CallProxyMethodAt<TextToDictionary_Decl>(this, 2, filePath, dictionary);
    }
    pyx::result_t GetDefaultDictionary(const pyx::string16_t& dictionaryId,
                                       ITextCatalog** dictionary) override
    {
        return CallProxyMethodAt<TextToDictionary_Decl>(this, 3, dictionaryId, dictionary);
    }
};

using ITextCatalogProvider_Stub =
    StubOf<ITextCatalogProvider,
           &InvokeStubMethod<SetDictionariesPath_Decl, &ITextCatalogProvider::SetDictionariesPath>,
           &InvokeStubMethod<GetDictionary_Decl, &ITextCatalogProvider::GetDictionary>,
           &InvokeStubMethod<TextToDictionary_Decl, &ITextCatalogProvider::GetDictionaryFromFile>,
           &InvokeStubMethod<TextToDictionary_Decl, &ITextCatalogProvider::GetDefaultDictionary>>;

} // namespace ITextCatalogProvider_PSDeclarations

namespace text_catalog {
namespace {

constexpr pyx::remoting::ProxyStubMapEntry kEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<ITextCatalog,
                                         ITextCatalog_PSDeclarations::ITextCatalog_Proxy,
                                         ITextCatalog_PSDeclarations::ITextCatalog_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<
        ITextCatalogProvider, ITextCatalogProvider_PSDeclarations::ITextCatalogProvider_Proxy,
        ITextCatalogProvider_PSDeclarations::ITextCatalogProvider_Stub>(),
};

} // namespace

namespace proxy_factory_PSMap {

const pyx::remoting::ProxyStubMap Parameters::kMap = pyx::remoting::ProxyStubMapOf(kEntries);

} // namespace proxy_factory_PSMap
} // namespace text_catalog
} // namespace vzm
