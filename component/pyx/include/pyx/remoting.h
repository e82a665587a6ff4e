// The remoting engine, for the sources that write proxies and stubs: the proxy that turns an
// interface call into one request on a connection, the stub that turns a request back into a call
// on a local object, the marshalling of arguments through run-time argument descriptors, objects
// passed by handle, and the proxy/stub factories that every metadata module serves.
//
// The connection, its handle service and the remoting serializer belong to an
// outside remoting layer; this header declares only what the engine requires
// of them (IRemoteConnection, IRemoteObjectManager, IRemotingSerializer).
//
// Per interface I a metadata module writes a proxy class and a stub class and
// puts both into its proxy/stub map:
//
//     // The declaration of a method: its result first, then the parameters.
//     using namespace pyx::remoting::tags;
//     using GetName_Decl = pyx::remoting::Tuple2<Out<Scalar<int&>>,
//                                                InOut<Scalar<pyx::types::string8_t&>>>;
//
//     class IThing_Proxy : public IThing
//     {
//     public:
//         pyx::result_t GetName(pyx::types::string8_t& name) override
//         {
//             return pyx::remoting::CallProxyMethod<GetName_Decl>(
//                 this, pyx::remoting::MethodDescriptor{IThing::IID, 0, 0}, name);
//         }
//     };
//
//     class IThing_Stub
//         : public pyx::remoting::StubBase4<IThing, pyx::remoting::NoController<IThing>>
//     {
//     public:
//         // Indexed by method id.
//         static constexpr pyx::remoting::StubInvoker<IThing> kMethods[] = {
//             &pyx::remoting::InvokeStubMethod<GetName_Decl, &IThing::GetName>,
//         };
//     };
//
//     const pyx::remoting::ProxyStubMapEntry kEntries[] = {
//         pyx::remoting::MakeProxyStubMapEntry<IThing, IThing_Proxy, IThing_Stub>(),
//     };
//     struct Parameters { static const pyx::remoting::ProxyStubMap kMap; };
//     const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries, 1};
//     // class table: pyx::ClassEntryFor<
//     //     pyx::remoting::detail::ProxyStubStaticFactoryImpl<Parameters>>(classId)
#pragma once
//
// Implementations of the remoting layer include pyx/remoting_layer.h only.
#pragma once

#include <pyx/remoting_args.h>
#include <pyx/remoting_layer.h>
#include <pyx/remoting_map.h>
#include <pyx/remoting_proxy.h>
#include <pyx/remoting_stub.h>
#include <pyx/schema_remoting.h>
